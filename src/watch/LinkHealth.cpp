/*
 * Finds the group that counts a way of watching or a state of a file, handing out the member
 * itself so that callers change it in place.
 */
#include "watch/LinkHealth.h"

namespace watch {

LinkHealth::Group& LinkHealth::group(WatchWay way) {
    switch (way) {
        case WatchWay::AtOnce:
            return atOnce;
        case WatchWay::PolledFilesystem:
            return polledFilesystem;
        case WatchWay::PolledLimit:
            return polledLimit;
        case WatchWay::PolledOther:
            break;
    }
    // The last group is returned past the switch, so every path yields one.
    return polledOther;
}

LinkHealth::Group* LinkHealth::group(FileState state) {
    switch (state) {
        case FileState::Missing:
            return &missing;
        case FileState::Unreadable:
            return &unreadable;
        case FileState::NotAFile:
            return &notAFile;
        case FileState::Fine:
            break;
    }
    return nullptr;
}

}  // namespace watch
