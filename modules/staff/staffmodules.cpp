#include "staffmodules.h"

#include "biblio.h"
#include "kwModules.h"

void RegisterStaffModules() {
    kw::RegisterModules({
        {.tag = 17, .action = "Action6", .window = kw::Window<TfrmBiblio>(frmBiblio)},
    });
}
