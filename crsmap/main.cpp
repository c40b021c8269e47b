#include "crsmap/course_drives.h"

int main(int argc, char**) {
    return crsmap_run(argc > 1 ? argc - 1 : 0, workstation_shell());
}
