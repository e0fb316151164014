# bash completion for korvane: the commands, each command's options, charset names after --to
# and --from, nothing proposed for the backup suffix after -b or the count after -j, file names
# everywhere else.

_korvane_charsets='utf-8 cp770 cp771 cp772 cp773 cp774 cp775 iso-8859-13 windows-1257 iso-8859-4 cp437 cp850 cp852 cp866 koi8-r windows-1250 windows-1251 windows-1252 iso-8859-1 iso-8859-2 iso-8859-5'

_korvane_run_options='--json -0 --null -q --quiet --stats --help'

_korvane_words() {
  mapfile -t COMPREPLY < <(compgen -W "$1" -- "$cur")
}

_korvane_files() {
  if declare -F _filedir >/dev/null; then
    _filedir
  else
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  fi
}

_korvane() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command=${COMP_WORDS[1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    _korvane_words 'detect convert charsets help --help -h --version'
    return
  fi
  case $command in
    help)
      ((COMP_CWORD == 2)) && _korvane_words 'detect convert charsets'
      ;;
    detect)
      if [[ $prev == -j || $prev == --threads ]]; then
        :
      elif [[ $cur == -* ]]; then
        _korvane_words "-r --recursive --quick -j --threads $_korvane_run_options"
      else
        _korvane_files
      fi
      ;;
    charsets)
      [[ $cur == -* ]] && _korvane_words '--json --help'
      ;;
    convert)
      case $prev in
        -t | --to) _korvane_words "$_korvane_charsets" ;;
        -f | --from) _korvane_words "auto $_korvane_charsets" ;;
        --names-from) _korvane_words "$_korvane_charsets" ;;
        --line-ends) _korvane_words "lf crlf keep" ;;
        --sync) _korvane_words "each batch none" ;;
        -b | --backup | -j | --threads) ;;
        *)
          if [[ $cur == -* ]]; then
            _korvane_words "-t --to -f --from -r --recursive -n --dry-run -b --backup --split-links --substitute
              --repair --drop-eof --line-ends --sync --names --names-from -j --threads $_korvane_run_options"
          else
            _korvane_files
          fi
          ;;
      esac
      ;;
  esac
}

complete -F _korvane korvane
