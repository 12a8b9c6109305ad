#include "staffmodules.h"

#include "DisciplineUnit.h"
#include "LoadUnit.h"
#include "PersonnelUnit.h"
#include "PlanUnit.h"
#include "PostsUnit.h"
#include "RPDUnit.h"
#include "biblio.h"
#include "kwModules.h"

void RegisterStaffModules() {
    kw::RegisterModules({
        {.tag = 1, .action = "aPersonnel", .window = kw::Window<TfrmPersonnel>(frmPersonnel)},
        {.tag = 2, .action = "aPost", .window = kw::Window<TfrmPosts>(frmPosts)},
        {.tag = 4, .action = "aDiscipline", .window = kw::Window<TfrmDiscipline>(frmDiscipline)},
        {.tag = 5, .action = "aPlan", .window = kw::Window<TfrmPlan>(frmPlan)},
        {.tag = 11, .action = "aLoad", .window = kw::Window<TfrmLoad>(frmLoad)},
        {.tag = 15, .action = "aRPD", .window = kw::Window<TfrmRPD>(frmRPD)},
        {.tag = 17, .action = "Action6", .window = kw::Window<TfrmBiblio>(frmBiblio)},
    });
}
