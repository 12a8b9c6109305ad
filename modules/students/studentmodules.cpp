#include "studentmodules.h"

#include "AbiturientUnit.h"
#include "ContingentUnit.h"
#include "DeptUnit.h"
#include "FlatUnit.h"
#include "Group.h"
#include "Order.h"
#include "kwModules.h"

void RegisterStudentModules() {
    kw::RegisterModules({
        {.tag = 3, .action = "aDept", .window = kw::Window<TfrmDept>(frmDept)},
        {.tag = 6, .action = "aFakultet", .window = kw::Window<TfrmContingent>(frmContingent)},
        {.tag = 8, .action = "aGroup", .window = kw::Window<TfrmGroup>(frmGroup)},
        {.tag = 10, .action = "aOrder", .window = kw::Window<TfrmOrder>(frmOrder)},
        {.tag = 12, .action = "aAbiturients", .window = kw::Window<TfrmAbiturient>(frmAbiturient)},
        {.tag = 14, .action = "Action5", .window = kw::Window<TfrmFlat>(frmFlat)},
    });
}
