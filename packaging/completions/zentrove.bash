# bash completion for zentrove
_zentrove() {
    local cur prev command word i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    command=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        case "$word" in
            --device|--scale) ((i++)) ;;
            -*) ;;
            *) command=$word; break ;;
        esac
    done
    case "$prev" in
        --scale) COMPREPLY=($(compgen -W "1 2 3 4 5 6 7 8" -- "$cur")); return ;;
        --device) return ;;
    esac
    local options="--demo --device"
    case "$command" in
        "") options+=" --scale --help --version"
            if [[ $cur != -* ]]; then
                COMPREPLY=($(compgen -W "list info export import backups restore reset doctor profiles profile" -- "$cur"))
                return
            fi ;;
        info|list|backups|profiles) options+=" --json" ;;
        import|restore) options+=" --force --no-backup" ;;
        reset) options+=" --no-backup" ;;
        profile) options+=" --force --restore --no-backup" ;;
        doctor) options="--device --json --fix-session --print-hwdb" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
    elif [[ $command == restore ]]; then
        # The set's backups that can be read, newest first (`zentrove backups` ends each line of
        # a readable one with its brake force and path), else any file.
        local demo= line IFS=$'\n'
        for ((i = 1; i < COMP_CWORD; i++)); do [[ ${COMP_WORDS[i]} == --demo ]] && demo=--demo; done
        COMPREPLY=()
        while read -r line; do
            [[ $line == "$cur"* ]] && COMPREPLY+=("$line")
        done < <("${COMP_WORDS[0]}" $demo backups 2>/dev/null | sed -n 's/^.*  force [0-9]*  //p')
        compopt -o filenames 2>/dev/null
        [[ ${#COMPREPLY[@]} -gt 0 ]] || COMPREPLY=($(compgen -f -- "$cur"))
    elif [[ $command == profile ]]; then
        # profile VERB NAME [NEW]: the verbs, then the profiles kept (their files' names).
        local verb= n=0
        for ((i = 1; i < COMP_CWORD; i++)); do
            [[ ${COMP_WORDS[i]} == -* ]] && continue
            ((n++))
            [[ $n -eq 2 ]] && verb=${COMP_WORDS[i]}
        done
        if [[ $n -eq 1 ]]; then
            COMPREPLY=($(compgen -W "save apply rename delete" -- "$cur"))
        elif [[ $n -eq 2 && $verb != save ]]; then
            local config=${XDG_CONFIG_HOME:-$HOME/.config} file IFS=$'\n'
            [[ $config == /* ]] || config=$HOME/.config
            COMPREPLY=()
            for file in "$config"/zentrove/profiles/*.json; do
                [[ -f $file ]] || continue
                file=${file##*/}
                file=${file%.json}
                [[ $file == "$cur"* ]] && COMPREPLY+=("$file")
            done
            compopt -o filenames 2>/dev/null
        fi
    elif [[ $command == export || $command == import ]]; then
        compopt -o filenames 2>/dev/null
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _zentrove zentrove
