# Carrying out the batch file TEMP.BAT that an episode leaves behind, without
# ever running it. The hand-off tests source it; needs a function `say`.
#

# run_temp_bat carries out TEMP.BAT the way the command interpreter would for the lines the
# episodes write: "@echo off" and blank lines do nothing, "set NAME=VALUE" sets
# NAME (upper-cased) to VALUE exactly, blanks included; an empty value unsets
# it. Only the adventure's own variables can be set; anything else is
# reported and skipped. Nothing in the file is ever run.
run_temp_bat() {
  [ -f TEMP.BAT ] || return 0
  local line command name value
  while IFS= read -r line || [ -n "$line" ]; do
    line=${line%$'\r'}
    command=${line%% *}
    case "${command^^}" in
      "" | "@ECHO" | "ECHO." | "REM") continue ;;
      SET)
        value=${line#* }
        name=${value%%=*}
        name=${name^^}
        if [[ $value != *=* ]] || ! [[ $name =~ ^(DIEH|DIEM|SND|ORUN|COMMUNICATOR)$ ]]; then
          say "   (TEMP.BAT: skipped a line the adventure does not know: $line)"
          continue
        fi
        value=${value#*=}
        if [ -z "$value" ]; then
          unset "$name"
        else
          printf -v "$name" '%s' "$value"
          export "${name?}"
        fi
        ;;
      *) say "   (TEMP.BAT: skipped a command the adventure does not run: $line)" ;;
    esac
  done < TEMP.BAT
  rm -f TEMP.BAT
}

