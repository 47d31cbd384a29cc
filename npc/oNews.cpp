// ============================================================================
//  oNews.cpp - news entries, the NPCs' news lists and the news service
// ============================================================================
#include "oNews.h"

#include "oMission.h"
#include "oNpc.h"
#include "zError.h"
#include "zFrameClock.h"
#include "zParser.h"

#include <vector>

namespace {

// An entry outlives the NPCs it names; the scripts are handed only those
// that still live.
oCNpc* Live(oCNpc* npc) { return npc ? oCNpc::FindLive(npc) : nullptr; }

} // namespace

// ----------------------------------------------------------------------------
//  oCNews
// ----------------------------------------------------------------------------

oCNews::oCNews(int id, int blocked, oCNpc* witnessNpc, oCNpc* offenderNpc, oCNpc* victimNpc, int guild)
    : newsId(id), spreadBlocked(blocked), witness(witnessNpc), offender(offenderNpc), victim(victimNpc),
      guildNews(guild)
{
}

// Witness, guild and block state do not count: two entries are the same deed when id, offender and
// victim agree.
bool oCNews::IsIdentical(int id, oCNpc* offenderNpc, oCNpc* victimNpc) const
{
    return newsId == id && offender == offenderNpc && victim == victimNpc;
}

void oCNews::SetSpreadBlocked(int value)
{
    spreadBlocked = value;
    // Blocking also stops a running countdown, since UpdateNews skips entries whose time is 0.
    // Passing 0 clears the block but does not start a new countdown.
    if (value != 0)
        spreadTime = 0.0f;
}

void oCNews::GetNewsData(int& id, int& blocked, oCNpc*& witnessNpc, oCNpc*& offenderNpc, oCNpc*& victimNpc) const
{
    id = newsId;
    blocked = spreadBlocked;
    witnessNpc = witness;
    offenderNpc = offender;
    victimNpc = victim;
}

// ----------------------------------------------------------------------------
//  oCNewsList
// ----------------------------------------------------------------------------

oCNewsList::~oCNewsList()
{
    Clear();
}

// Deletes the entries of both lists, the open and the told ones, so pointers handed out by
// SearchNews or GetNewsToTell are invalid afterwards.
void oCNewsList::Clear()
{
    for (zTNode** list : {&head, &told})
        while (*list) {
            zTNode* node = *list;
            *list = node->next;
            delete node->news;
            delete node;
        }
}

// The list takes ownership of the entry and puts it in front. An unblocked entry starts its
// countdown here, a blocked one gets none.
void oCNewsList::InsertNews(oCNews* news)
{
    if (!news)
        return;
    head = new zTNode{news, head};
    if (news->spreadBlocked == 0)
        news->SetSpreadTime(kSpreadDelay);
}

void oCNewsList::RemoveNews(oCNews* news)
{
    if (!news)
        return;
    // Walking the links rather than the nodes lets the head be unlinked like any other node.
    for (zTNode** link = &head; *link; link = &(*link)->next)
        if ((*link)->news == news) {
            zTNode* node = *link;
            *link = node->next;
            // The entry moves to the told list instead of being deleted, so pointers to it stay
            // valid until Clear. There it is no longer found, offered for telling or counted down.
            node->next = told;
            told = node;
            return;
        }
}

oCNews* oCNewsList::SearchNews(int newsId, oCNpc* offender, oCNpc* victim) const
{
    for (zTNode* node = head; node; node = node->next)
        if (node->news->IsIdentical(newsId, offender, victim))
            return node->news;
    return nullptr;
}

oCNews* oCNewsList::GetNewsToTell(oCNpc* /*other*/) const
{
    oCNews* best = nullptr;
    // The highest id wins. The comparison is strict, so among equal ids the one nearest the head,
    // the latest inserted, is kept.
    for (zTNode* node = head; node; node = node->next)
        if (!best || node->news->newsId > best->newsId)
            best = node->news;
    return best;
}

void oCNewsList::UpdateNews(oCNewsSystem* system)
{
    // The entries due are spread after the walk: the scripts that learn
    // them may record news of their own.
    std::vector<oCNews*> due;
    for (zTNode* node = head; node; node = node->next) {
        oCNews* news = node->news;
        // A time of 0 or less means no spreading is pending: blocked, refused by the scripts or
        // already spread.
        if (news->spreadTime <= 0.0f)
            continue;
        news->SetSpreadTime(news->spreadTime - zframeClock.frameTimeFloat);
        // With 0.02 left and a frame of 0.05 the entry falls due now; the test above skips it in
        // the next frame, so it spreads once per countdown.
        if (news->spreadTime <= 0.0f)
            due.push_back(news);
    }
    if (system)
        for (oCNews* news : due)
            system->SpreadNews(news);
}

int oCNewsList::GetCount() const
{
    int n = 0;
    for (zTNode* node = head; node; node = node->next)
        n++;
    return n;
}

// ----------------------------------------------------------------------------
//  oCNewsSystem
// ----------------------------------------------------------------------------

void oCNewsSystem::CreateNews(int newsId, int spreadBlocked, oCNpc* witness, oCNpc* offender, oCNpc* victim,
                              int guildNews)
{
    if (!witness)
        return;
    // A deed the witness already has open gets no second entry. A repeat can block the known entry
    // but never unblocks it.
    if (oCNews* known = witness->knownNews.SearchNews(newsId, offender, victim)) {
        if (spreadBlocked != 0)
            known->SetSpreadBlocked(1);
        return;
    }
    oCNews* news = new oCNews(newsId, spreadBlocked, witness, offender, victim, guildNews);
    zLOG::Info("U:NEWS:News created : " + zTEXT(newsId));
    // Must come before the script question below: inserting starts the countdown, which a refusal
    // then cancels.
    witness->knownNews.InsertNews(news);
    // Only unblocked news without a guild, where the witness is the victim, is put to the scripts;
    // other unblocked news keeps its countdown.
    if (spreadBlocked != 0 || guildNews != 0 || witness != victim)
        return;
    // A deed done to the witness itself: the scripts decide whether it is told.
    zCScriptParser* parser = ogameParser;
    const int index = parser ? parser->GetIndex("ZS_CANNEWSBESPREAD") : -1;
    if (index < 0) {
        zLOG::Warn("U:NEWS:Script-Function B_CANNEWSBESPREAD not found : assuming yes...");
        return;
    }
    parser->SetInstanceByName("SELF", witness);
    parser->SetInstanceByName("OTHER", Live(offender));
    parser->SetInstanceByName("VICTIM", Live(victim));
    // A result of 0 cancels the spreading only; the entry stays in the witness's list and can
    // still be told by it.
    if (*zCScriptParser::CallScriptFunction(parser, index) == 0)
        news->SetSpreadTime(0.0f);
}

void oCNewsSystem::SpreadNews(oCNews* news)
{
    // Checked again here because a script run for an earlier entry of the same batch may have
    // blocked this one since it fell due.
    if (!news || news->spreadBlocked != 0)
        return;
    zCScriptParser* parser = ogameParser;
    const int index = parser ? parser->GetIndex("B_ASSESSANDMEMORIZE") : -1;
    if (index < 0) {
        zLOG::Warn("U:NEWS:Script-Function B_ASSESSANDMEMORIZE not found. News cant be spreaded !!!");
        return;
    }
    // The receivers first: a script run may change the NPC list.
    std::vector<oCNpc*> receivers;
    for (oCNpc* npc = oCNpc::GetNpcList(); npc; npc = npc->nextNpc)
        if (!npc->IsDead() && npc != news->witness)
            receivers.push_back(npc);
    oCNpc* offender = Live(news->offender);
    oCNpc* victim = Live(news->victim);
    for (oCNpc* npc : receivers) {
        // The receiver is SELF, so that the function knows whom to tell.
        parser->SetInstanceByName("SELF", npc);
        parser->SetInstanceByName("OTHER", offender);
        parser->SetInstanceByName("VICTIM", victim);
        // The instances are set anew for each receiver, as the previous run may have changed them.
        zCScriptParser::CallScriptFunction(parser, index, news->newsId, 1);
    }
    zLOG::Info("U:NEWS:News spreaded : " + zTEXT(news->newsId));
}
