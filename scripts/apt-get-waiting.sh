#!/bin/bash
# apt-get with the same arguments, except that while another package manager
# run (an unattended upgrade, another install) holds the package manager's
# lock, it waits for the lock instead of failing at once.
#   CORVANE_APT_WAIT   seconds to wait for the lock in all (default 1800)
set -u
limit=${CORVANE_APT_WAIT:-1800}
err=$(mktemp)
trap 'rm -f "$err"' EXIT
said=
while :; do
    # DPkg::Lock::Timeout makes apt wait for dpkg's own lock; the loop covers
    # the package lists' and the archives' locks, which apt does not wait for.
    apt-get -o DPkg::Lock::Timeout=60 "$@" 2>"$err"
    rc=$?
    if [ $rc -eq 0 ] || ! grep -qE 'Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock' "$err"; then
        cat "$err" >&2
        exit $rc
    fi
    if [ "$SECONDS" -ge "$limit" ]; then
        cat "$err" >&2
        echo "setup: the package manager's lock was still held after ${limit}s; giving up" >&2
        exit $rc
    fi
    if [ -z "$said" ]; then
        echo "setup: another program holds the package manager's lock; waiting for it (up to ${limit}s)" >&2
        said=1
    fi
    sleep 5
done
