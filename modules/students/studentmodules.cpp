#include "studentmodules.h"

#include "Group.h"
#include "Order.h"
#include "launcher.h"

void RegisterStudentModules() {
    RegisterModuleWindow(8, QStringLiteral("TfrmGroup"), [] {
        frmGroup = TkwChildForm::Create<TfrmGroup>();
        return frmGroup.data();
    });
    RegisterModuleWindow(10, QStringLiteral("TfrmOrder"), [] {
        frmOrder = TkwChildForm::Create<TfrmOrder>();
        return frmOrder.data();
    });
}
