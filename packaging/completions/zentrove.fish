# fish completion for zentrove

# The words before the cursor that are no options (nor the values of --device and --scale): the
# command, then its operands.
function __zentrove_words
    set -l words (commandline -opc)
    set -e words[1]
    set -l skip 0
    for w in $words
        if test $skip = 1
            set skip 0
        else if contains -- $w --device --scale
            set skip 1
        else if not string match -q -- '-*' $w
            echo $w
        end
    end
end

function __zentrove_no_command
    test (count (__zentrove_words)) -eq 0
end

# The command is one of the arguments.
function __zentrove_using
    set -l w (__zentrove_words)
    test (count $w) -ge 1; and contains -- $w[1] $argv
end

# The command is $name, and $n words (it included) stand before the cursor.
function __zentrove_at -a name n
    set -l w (__zentrove_words)
    test (count $w) -eq $n; and test "$w[1]" = "$name"
end

# profile VERB NAME: a profile kept is wanted (not for save, which makes a name).
function __zentrove_profile_name
    set -l w (__zentrove_words)
    test (count $w) -eq 2 -a "$w[1]" = profile; and test "$w[2]" != save
    or test (count $w) -eq 3 -a "$w[1]" = profile -a "$w[2]" = rename
end

# The profiles kept: their files' names.
function __zentrove_profiles
    set -l config $XDG_CONFIG_HOME
    string match -q -- '/*' "$config"; or set config $HOME/.config
    for file in $config/zentrove/profiles/*.json
        test -f $file; and string replace -r '^.*/(.*)\.json$' '$1' -- $file
    end
end

# The set's backups that can be read, newest first (`zentrove backups` ends each line of a
# readable one with its brake force and path).
function __zentrove_backups
    set -l words (commandline -opc)
    set -l demo
    contains -- --demo $words; and set demo --demo
    $words[1] $demo backups 2>/dev/null | string replace -rf '^.*  force [0-9]*  ' ''
end

complete -c zentrove -f
complete -c zentrove -n __zentrove_no_command -a list -d 'every game controller and whether it is the supported set'
complete -c zentrove -n __zentrove_no_command -a info -d 'identity, firmware, serial, calibration, dead zones, brake force'
complete -c zentrove -n __zentrove_no_command -a export -d 'the settings as a JSON file'
complete -c zentrove -n __zentrove_no_command -a import -d 'write a settings file to the set'
complete -c zentrove -n __zentrove_no_command -a backups -d 'the automatic backups of a set'
complete -c zentrove -n __zentrove_no_command -a restore -d 'write a backup back'
complete -c zentrove -n __zentrove_no_command -a reset -d 'the factory calibration'
complete -c zentrove -n __zentrove_no_command -a doctor -d 'whether games will see the set'
complete -c zentrove -n __zentrove_no_command -a profiles -d 'the named settings kept'
complete -c zentrove -n __zentrove_no_command -a profile -d 'save, apply, rename or delete a profile'

complete -c zentrove -n 'not __zentrove_using doctor' -l demo -d 'against a simulated pedal set'
complete -c zentrove -l device -x -d 'the USB ids of the set (VID:PID)'
complete -c zentrove -n __zentrove_no_command -l scale -x -a '1 2 3 4 5 6 7 8' -d 'window scale'
complete -c zentrove -n __zentrove_no_command -l help -d usage
complete -c zentrove -n __zentrove_no_command -l version -d version
complete -c zentrove -n '__zentrove_using list info backups profiles doctor' -l json -d 'as JSON'
complete -c zentrove -n '__zentrove_using import restore profile' -l force -d 'write it anyway'
complete -c zentrove -n '__zentrove_using profile' -l restore -d 'with -- COMMAND: put back what the set held once it ends'
complete -c zentrove -n '__zentrove_using import restore reset profile' -l no-backup -d 'write even when no backup can be saved'
complete -c zentrove -n '__zentrove_using doctor' -l fix-session -d 'fuzz, flat and dead band off until unplugged'
complete -c zentrove -n '__zentrove_using doctor' -l print-hwdb -d 'the hwdb entry for the set'

complete -c zentrove -n '__zentrove_at export 1; or __zentrove_at import 1' -F
complete -c zentrove -n '__zentrove_at restore 1' -F -a '(__zentrove_backups)'
complete -c zentrove -n '__zentrove_at profile 1' -a 'save apply rename delete'
complete -c zentrove -n __zentrove_profile_name -a '(__zentrove_profiles)'
