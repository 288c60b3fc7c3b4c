# Sourced by the scripts: installs what is missing, then configures the build folder given with
# a preset of CMakePresets.json, so that every script builds as its preset says and none can
# differ from it. A folder given anew ($MORVICK_BUILD_DIR and the like) takes the preset's
# settings all the same.
#
# configure <preset> <build folder> [cmake arguments...]
configure() {
    local preset=$1 build=$2
    shift 2
    bash "$root/scripts/install-deps.sh" >&2
    cmake -S "$root" --preset "$preset" -B "$build" "$@" >/dev/null
}
