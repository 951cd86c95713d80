#!/usr/bin/env bash
# Runs scripts/install-deps on simulated machines: stand-ins for dpkg-query, apt-get and sudo come
# first on PATH and behave as the real tools do on the machine described (a package unknown to dpkg
# makes dpkg-query exit 1; apt-get refuses to install without root and installs all or nothing;
# sudo resets the environment). Checks what the script asked for and what it printed.
set -uo pipefail
install_deps=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 755 "$work"
cp "$install_deps" "$work/install-deps"
failures=0

fail() {
    echo "FAIL [$case_name]: $*"
    failures=$((failures + 1))
}

# machine NAME [PACKAGE…]: a machine whose dpkg knows only the packages given.
machine() {
    case_name=$1
    shift
    dir="$work/$case_name"
    mkdir -p "$dir/bin"
    printf '%s\n' "$@" >"$dir/installed"
    : >"$dir/apt.log"
    : >"$dir/sudo.log"
    : >"$dir/queried"
    : >"$dir/unknown"
    : >"$dir/fail-update"
    chmod 666 "$dir"/installed "$dir"/*.log "$dir/queried" "$dir/unknown" "$dir/fail-update"

    cat >"$dir/bin/dpkg-query" <<STANDIN
#!/usr/bin/env bash
format='\${binary:Package}\t\${Status}\n'
packages=()
while [ \$# -gt 0 ]; do
    case \$1 in
    -f | --showformat) format=\$2; shift ;;
    -f=* | --showformat=*) format=\${1#*=} ;;
    -*) ;;
    *) packages+=("\$1") ;;
    esac
    shift
done
status=0
for package in "\${packages[@]}"; do
    echo "\$package" >>"$dir/queried"
    if grep -qxF "\$package" "$dir/installed"; then
        line=\${format//'\${Package}'/\$package}
        line=\${line//'\${binary:Package}'/\$package}
        printf '%b' "\${line//'\${Status}'/install ok installed}"
    else
        echo "dpkg-query: no packages found matching \$package" >&2
        status=1
    fi
done
exit \$status
STANDIN

    cat >"$dir/bin/apt-get" <<STANDIN
#!/usr/bin/env bash
echo "uid=\$(id -u) sudo=\${SUDO_UID:-} frontend=\${DEBIAN_FRONTEND:-} \$*" >>"$dir/apt.log"
if [ "\$(id -u)" -ne 0 ] && [ -z "\${SUDO_UID:-}" ]; then
    echo "E: Could not open lock file /var/lib/dpkg/lock-frontend - open (13: Permission denied)" >&2
    exit 100
fi
words=()
for arg; do [[ \$arg == -* ]] || words+=("\$arg"); done
case \${words[0]:-} in
update) [ -s "$dir/fail-update" ] && { echo "E: The repository is not signed." >&2; exit 100; }; exit 0 ;;
install)
    for package in "\${words[@]:1}"; do
        grep -qxF "\$package" "$dir/unknown" && { echo "E: Unable to locate package \$package" >&2; exit 100; }
    done
    printf '%s\n' "\${words[@]:1}" >>"$dir/installed" ;;
esac
STANDIN

    # The real sudo resets the environment to a safe PATH and its own SUDO_* variables; leading
    # VAR=value words are handled by env as sudo would set them.
    cat >"$dir/bin/sudo" <<STANDIN
#!/usr/bin/env bash
echo "\$*" >>"$dir/sudo.log"
exec env -i PATH="$dir/bin:/usr/sbin:/usr/bin:/sbin:/bin" HOME=/root SUDO_UID="\$(id -u)" SUDO_USER="\$(id -un)" "\$@"
STANDIN
    chmod 755 "$dir/bin"/*
}

# run_as root|user [PATH]: runs install-deps on the current machine, whose system tools are on
# PATH (those of this one by default); sets out, err and status.
run_as() {
    local -a prefix=()
    if [ "$1" = user ] && [ "$(id -u)" -eq 0 ]; then
        prefix=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    elif [ "$1" = root ] && [ "$(id -u)" -ne 0 ]; then
        prefix=(unshare --map-root-user)
    fi
    local path=${2:-$dir/bin:/usr/bin:/bin}
    out=$("${prefix[@]}" env -i PATH="$path" HOME="$dir" bash "$work/install-deps" 2>"$dir/stderr")
    status=$?
    err=$(cat "$dir/stderr")
}

queried() { sort -u "$dir/queried"; }
apt_calls() { grep -c . "$dir/apt.log"; }
installed_args() { grep ' install ' "$dir/apt.log" | sed 's/.* install -y -qq --no-install-recommends //' | tr ' ' '\n' | sort -u; }

# A fresh machine asks for every queried package, updates the lists once first and runs apt-get
# non-interactively, as root directly and as a user through sudo.
check_fresh_install() {
    [ "$status" -eq 0 ] || fail "exit status $status, stderr: $err"
    [ "$(queried | grep -c .)" -gt 10 ] || fail "queried only: $(queried | tr '\n' ' ')"
    [ "$(installed_args)" = "$(queried)" ] || fail "installed $(installed_args | tr '\n' ' ') but needs $(queried | tr '\n' ' ')"
    [ "$(apt_calls)" -eq 2 ] || fail "expected update then install, got: $(cat "$dir/apt.log")"
    head -n 1 "$dir/apt.log" | grep -q ' update' || fail "the first apt-get call is not update"
    grep -vq 'frontend=noninteractive' "$dir/apt.log" && fail "apt-get ran interactively: $(cat "$dir/apt.log")"
    [ "$(grep -c . <<<"$out")" -eq 1 ] && [[ $out == "install-deps: installing "* ]] || fail "printed: $out"
}

machine fresh-root
run_as root
check_fresh_install
grep -q 'uid=0 sudo= ' "$dir/apt.log" || fail "apt-get did not run as root without sudo"
[ -s "$dir/sudo.log" ] && fail "sudo was used as root"
everything=$(sort -u "$dir/installed")

machine fresh-user
run_as user
check_fresh_install
[ "$(grep -c 'sudo=[0-9]' "$dir/apt.log")" -eq 2 ] || fail "apt-get not run through sudo: $(cat "$dir/apt.log")"

# Everything present: nothing installed, nothing printed.
machine complete $everything
run_as root
[ "$status" -eq 0 ] && [ -z "$out$err" ] && [ "$(apt_calls)" -eq 0 ] ||
    fail "status $status, printed '$out' '$err', apt-get calls: $(cat "$dir/apt.log")"

# Partly present: only what is missing is asked for.
present=$(head -n 3 <<<"$everything")
machine partial $present
run_as root
[ "$status" -eq 0 ] || fail "exit status $status"
[ "$(installed_args)" = "$(comm -23 <(echo "$everything") <(echo "$present"))" ] ||
    fail "installed $(installed_args | tr '\n' ' ')"

# Failures end non-zero and name the step and the packages.
machine unknown-package
broken=$(tail -n 1 <<<"$everything")
echo "$broken" >"$dir/unknown"
run_as root
[ "$status" -ne 0 ] && [[ $err == *"apt-get install"*"$broken"* ]] || fail "status $status, stderr: $err"

machine failed-update
echo yes >"$dir/fail-update"
run_as root
[ "$status" -ne 0 ] && [[ $err == *"apt-get update"* ]] && [ "$(apt_calls)" -eq 1 ] ||
    fail "status $status, stderr: $err, apt-get calls: $(cat "$dir/apt.log")"

machine no-sudo
rm "$dir/bin/sudo"
run_as user
[ "$status" -ne 0 ] && [[ $err == *sudo* ]] && [ "$(apt_calls)" -eq 0 ] || fail "status $status, stderr: $err"

# Not Debian (macOS, a Linux without apt): one line saying what to install and how to build, and
# nothing run.
machine not-debian
rm "$dir/bin/dpkg-query" "$dir/bin/apt-get"
ln -s "$(command -v bash)" "$dir/bin/bash"
run_as root "$dir/bin"
[ "$status" -ne 0 ] && [ -z "$out" ] && [ "$(grep -c . <<<"$err")" -eq 1 ] &&
    [[ $err == *"no apt-get"*"Qt 6.4"*"QCoro"*"cmake -S . -B build"* ]] ||
    fail "status $status, printed '$out', stderr: $err"

if [ "$failures" -eq 0 ]; then
    echo "install-deps: every simulated machine passed"
    exit 0
fi
exit 1
