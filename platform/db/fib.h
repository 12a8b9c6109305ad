#pragma once
// The Firebird access layer in one include (the login dialog, TFIBLoginDialog.h, is a target of its own:
// kw_platform_db_login).
#include "FIBAliasStore.h"
#include "FIBCharset.h"
#include "FIBErrors.h"
#include "FIBFormat.h"
#include "FIBGlobal.h"
#include "TFIBField.h"
#include "TFIBSQLMonitor.h"
#include "TSIBfibEventAlerter.h"
#include "TpFIBDataSet.h"
#include "TpFIBDatabase.h"
#include "TpFIBQuery.h"
#include "TpFIBSecurityService.h"
#include "TpFIBStoredProc.h"
#include "TpFIBTransaction.h"
#include "TpFibErrorHandler.h"
