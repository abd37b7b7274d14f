// Shows one message box through the window layer, as the demo does:
// show_message_box TEXT CAPTION. The end-to-end tests compare the demo's
// boxes with the ones this program makes.
#include "platform/window.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    showMessage(argv[1], argv[2], DialogIcon::exclamation);
    return 0;
}
