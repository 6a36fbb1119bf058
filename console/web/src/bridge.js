// The page's side of the machine layer: what the WebAssembly module calls in
// the page. Each call goes to the page's host object, Module.adventureHost,
// which the page's script sets before the module starts.
mergeInto(LibraryManager.library, {
  web_write: function (bytes, length) {
    Module.adventureHost.write(HEAPU8.slice(bytes, bytes + length));
  },
  // Whether the browser terminal has drawn every byte written so far.
  web_output_settled: function () {
    return Module.adventureHost.settled() ? 1 : 0;
  },
  // The browser terminal's cursor as row * 256 + column, both from 1.
  web_cursor: function () {
    return Module.adventureHost.cursor();
  },
  web_play_samples: function (samples, count, rate, delayMilliseconds) {
    Module.adventureHost.play(HEAP16.slice(samples >> 1, (samples >> 1) + count), rate, delayMilliseconds);
  },
  web_silence: function () {
    Module.adventureHost.silence();
  },
  web_disk_changed: function () {
    Module.adventureHost.diskChanged();
  },
  web_disk_file: function (path, bytes, length) {
    Module.adventureHost.diskFile(UTF8ToString(path), HEAPU8.slice(bytes, bytes + length));
  },
  // Sleeps in the browser's event loop until `milliseconds` have passed or
  // the page has something for the module (keys), whichever comes first.
  web_wait: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      let done = false;
      const finish = function () {
        if (done) return;
        done = true;
        clearTimeout(timer);
        Module.adventureHost.onInput = null;
        wakeUp();
      };
      const timer = setTimeout(finish, milliseconds);
      Module.adventureHost.onInput = finish;
    });
  },
  // Seconds since local midnight, with the milliseconds.
  web_local_seconds: function () {
    const now = new Date();
    return now.getHours() * 3600 + now.getMinutes() * 60 + now.getSeconds() + now.getMilliseconds() / 1000;
  },
});
