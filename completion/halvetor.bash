# Bash completion for halvetor: -version and -help or a coding word as the
# first word, a file name as the second, a coding word as the third and a
# file name as the fourth; nothing after -version, -help or a fourth word.
# It uses bash alone (compgen -f for file names, none of the bash-completion
# package's helpers), so sourcing this file in any bash is enough.

_halvetor() {
  local current=${COMP_WORDS[COMP_CWORD]-} codings='-gb -big -jis -ibm'
  COMPREPLY=()
  case $COMP_CWORD in
    1)
      mapfile -t COMPREPLY < <(compgen -W "$codings -version -help" -- "$current") ;;
    2 | 4)
      case ${COMP_WORDS[1]-} in
        -version | -help) return 0 ;;
      esac
      # One name a line, so that names with spaces stay whole; bash then
      # quotes them and marks directories with a slash.
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$current") ;;
    3)
      case ${COMP_WORDS[1]-} in
        -version | -help) return 0 ;;
      esac
      mapfile -t COMPREPLY < <(compgen -W "$codings" -- "$current") ;;
  esac
  return 0
}

complete -F _halvetor halvetor
