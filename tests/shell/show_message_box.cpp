// Shows one box through the window layer, as the demo does:
//   show_message_box ok|yesno question|exclamation|stop|information TEXT CAPTION
// The end-to-end tests compare the demo's boxes with the ones it makes.
#include "platform/window.h"

#include <cstring>

namespace {

struct IconName {
    const char* name;
    DialogIcon icon;
};

constexpr IconName iconNames[] = {
    {"question", DialogIcon::question},
    {"exclamation", DialogIcon::exclamation},
    {"stop", DialogIcon::stop},
    {"information", DialogIcon::information},
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    for (const IconName& entry : iconNames) {
        if (std::strcmp(argv[2], entry.name) != 0)
            continue;
        if (std::strcmp(argv[1], "yesno") == 0)
            askYesNo(argv[3], argv[4], entry.icon);
        else
            showMessage(argv[3], argv[4], entry.icon);
        return 0;
    }
    return 2;
}
