// The task-panel kit: the image manager, the task panel and the toolbar.
#pragma once

#include "commandbars.h"
#include "imagemanager.h"
#include "taskpanel.h"
