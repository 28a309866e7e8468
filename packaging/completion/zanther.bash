# bash completion for the Zanther tool set: each program's switches in the
# forms it takes (/X and -X for the classic programs, --long options), and
# file names filtered by the extensions each program reads.
# Installed once per program name, so bash-completion finds it for any of them.

# Sets, for the program $1:
#   _zanther_slash  one-letter switches ("N#" takes a number, "@=" a file name
#                   written right after it, "G" nothing); these programs take
#                   each one as /X and as -X
#   _zanther_long   long options; "--size=#"-style entries take a value
#   _zanther_files  extensions (extglob alternatives) of the first file name
#                   it reads; empty: any file
_zanther_spec() {
  _zanther_slash=
  _zanther_long='--help --version'
  _zanther_files=
  local pictures='zth|lst|bmp|dib|pcx|tga|gif|png|apng|jpg|jpeg|tif|tiff|flc|fli|avi|mp4|mov|m4v|mkv|webm|ts|ogv|flv'
  case ${1##*/} in
    ZanthC)
      _zanther_slash='A# B# C# D# E# F# G H# I# J# K# L# M N# O P# Q# R# S# T# U# V# W# X# Y# Z# $# &= @= ## ?'
      _zanther_long+=' --track=# --no-sound --quality=# --rdo --scene-palettes --seekable'
      _zanther_files=$pictures ;;
    Pictox)
      _zanther_slash='Z Q# I# U# $# T# D# P# X# Y# W# H# S# E# F# A# O &= ## ?'
      _zanther_long+=' --track=# --no-sound --quality=#'
      _zanther_files=$pictures ;;
    Audiox)
      _zanther_slash='R# B# C# T# S# E# Y# D# K# O ## ?'
      _zanther_files='wav|aif|aiff|aifc|au|snd|flac|ogg|oga|opus|caf|w64|voc|zth|avi|lst|raw|pcm|mp3|aac|m4a|ac3|mp4|mov|mkv|webm|ts' ;;
    ZanthFR)
      _zanther_slash='F# ## ?'
      _zanther_files=zth ;;
    zthinfo)
      _zanther_slash='## ?'
      _zanther_long+=' --json' ;;
    QEL2EXE)
      _zanther_slash='O ## ?' ;;
    ZanthScr|zanthscr-open)
      _zanther_slash='## ?'
      _zanther_long+=' --confine --trust --allow-execute=#'
      _zanther_files=zs ;;
    ZanthPlay)
      _zanther_long+=' --fast --loop'
      _zanther_files=zth ;;
    zthdump)
      _zanther_long+=' --frames=# --seeks=# --ymode=# --offset=# --md5'
      _zanther_files=zth ;;
    zth-thumbnailer)
      _zanther_long+=' -s=# --size=#'
      _zanther_files=zth ;;
  esac
}

# Adds the switches that begin with $1 (a "/" or "-" form, any letter case)
# to COMPREPLY; a lone switch that takes a value gets no space after it.
_zanther_add_switches() {
  local typed=$1 lead=${1:0:1} spec name kind form
  local -a specs
  read -r -a specs <<<"$_zanther_slash"
  local lower=
  [[ $lead == - || ${typed:1:1} == [[:lower:]] ]] && lower=1
  for spec in "${specs[@]}"; do
    name=${spec:0:1} kind=${spec:1:1}
    [[ $lower ]] && name=${name,,}
    form=$lead$name
    [[ ${form,,} == "${typed,,}"* ]] || continue
    [[ $kind ]] && _zanther_value=1
    COMPREPLY+=("$form")
  done
}

_zanther_add_long() {
  local typed=$1 spec
  local -a specs
  read -r -a specs <<<"$_zanther_long"
  for spec in "${specs[@]}"; do
    [[ ${spec%%=*} == "$typed"* ]] || continue
    [[ $spec == *=* ]] && _zanther_value=1
    COMPREPLY+=("${spec%%=*}")
  done
}

_zanther() {
  local cur prev words cword split
  _init_completion -s || return
  local _zanther_slash _zanther_long _zanther_files _zanther_value=
  _zanther_spec "$1"
  local program=${1##*/}

  # Values of the long options.
  case $prev in
    --ymode) COMPREPLY=($(compgen -W 'none interlace double' -- "$cur")); return ;;
    --frames|--seeks|--offset) return ;;
    --allow-execute)  # a program, by name or path
      if [[ $cur == */* ]]; then _filedir; else mapfile -t COMPREPLY < <(compgen -c -- "$cur"); fi
      return ;;
    -s|--size) [[ $program == zth-thumbnailer ]] && { COMPREPLY=($(compgen -W '128 256 512 1024' -- "$cur")); return; } ;;
  esac
  $split && return

  COMPREPLY=()
  if [[ $cur == -* ]]; then
    [[ $cur != --* && $_zanther_slash ]] && _zanther_add_switches "$cur"
    _zanther_add_long "$cur"
    [[ ${#COMPREPLY[@]} -eq 1 && $_zanther_value ]] && compopt -o nospace
    return
  fi
  if [[ $cur == /* && $_zanther_slash ]]; then
    # A file named right after /@ or /& (a hint file, a palette picture).
    if [[ $cur == /[@\&]* && " $_zanther_slash " == *" ${cur:1:1}="* ]]; then
      local head=${cur:0:2} rest=${cur:2}
      [[ $rest == \** ]] && head+='*' rest=${rest:1}
      local -a names
      mapfile -t names < <(compgen -f -- "$rest")
      local n
      for n in "${names[@]}"; do
        [[ -d $n ]] && n+=/
        COMPREPLY+=("$head$n")
      done
      compopt -o nospace
      return
    fi
    [[ ${#cur} -le 2 ]] && _zanther_add_switches "$cur"
    [[ ${#COMPREPLY[@]} -eq 1 && $_zanther_value ]] && compopt -o nospace
    # "/" alone asks for switches; "/ho" may as well be the start of a path.
    [[ $cur == / ]] && return
  fi

  # File names: count the names before this one.
  local i position=0
  for ((i = 1; i < cword; i++)); do
    [[ ${words[i]} == -* ]] && continue
    [[ $_zanther_slash && ${words[i]} == /* && ${#words[i]} -le 8 && ${words[i]:1} != */* && ! -e ${words[i]} ]] && continue
    [[ $program == zthdump && ${words[i - 1]} == --@(frames|seeks|ymode|offset) ]] && continue
    [[ $program == zth-thumbnailer && ${words[i - 1]} == @(-s|--size) ]] && continue
    [[ ${words[i - 1]} == --allow-execute ]] && continue
    ((position++))
  done
  case $program:$position in
    ZanthPlay:*|zanthscr-open:*|ZanthFR:0|zthdump:0|zth-thumbnailer:0|ZanthScr:0|ZanthC:0|Pictox:0|Audiox:0)
      _filedir "$_zanther_files" ;;
    zthdump:1) _filedir -d ;;
    zth-thumbnailer:1) _filedir png ;;
    QEL2EXE:[3-9]*|QEL2EXE:[1-9][0-9]*) _filedir zth ;;
    *) _filedir ;;
  esac
} &&
  complete -F _zanther ZanthScr ZanthC ZanthPlay ZanthFR zthinfo Audiox Pictox QEL2EXE zthdump zth-thumbnailer zanthscr-open

# ex: filetype=sh
