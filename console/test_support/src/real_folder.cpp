#include "console/test_support/real_folder.h"

namespace con::testing {

RealFolder::RealFolder(TestPlatform& platform, PosixFileSystem::NewFiles new_files)
    : platform_(platform), files_(scratch_.path(), new_files), folders_(scratch_.path()) {
  platform_.use_files(files_, folders_);
}

RealFolder::~RealFolder() {
  if (interpreter_ && platform_.commands().delegate == interpreter_.get()) platform_.commands().delegate = nullptr;
  platform_.use_files(platform_.disk(), platform_.disk());
}

PosixCommandInterpreter& RealFolder::run_commands(Environment environment, const std::filesystem::path& shell) {
  interpreter_ = std::make_unique<PosixCommandInterpreter>(platform_.files(), std::move(environment), path(), shell);
  platform_.commands().delegate = interpreter_.get();
  return *interpreter_;
}

}  // namespace con::testing
