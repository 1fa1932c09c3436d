// The listeners of the brush tools and the brush-style editor. Their owners' reactions to the codes
// come with the owners' classes; until then a code reaches no owner.
#include "listeners.h"

CPickListener::CPickListener(PickDragger* owner) : m_pick(owner), m_pickSel(nullptr) {}
CPickListener::CPickListener(PickSelDragger* owner) : m_pick(nullptr), m_pickSel(owner) {}
CPickListener::CPickListener(const CPickListener& other) = default;
CPickListener& CPickListener::operator=(const CPickListener& other) = default;
void CPickListener::OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) {}
