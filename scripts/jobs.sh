# Sourced by build.sh, test.sh and sanitize.sh from the project's folder: sets `jobs`, the
# parallel jobs of a build and of ctest, to ZV_JOBS or else every core, and stops the
# script when ZV_JOBS is not a whole number above 0.
jobs=${ZV_JOBS:-$(nproc)}
[[ $jobs =~ ^[1-9][0-9]*$ ]] || { echo "ZV_JOBS must be a whole number above 0, not '$jobs'" >&2; exit 2; }
