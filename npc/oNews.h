// ============================================================================
//  oNews.h - news: deeds NPCs remember and spread
//
//  A witness remembers who did what (a script news number) to whom. Unless
//  spreading is blocked, the entry waits one minute of frame time in the
//  witness's list and is then spread: B_ASSESSANDMEMORIZE runs once for every
//  other living NPC, with SELF bound to that NPC, so the scripts let it learn
//  the deed. A talked-to NPC tells the entry with the greatest number.
//
//  oCNews        one entry
//  oCNewsList    an NPC's `knownNews`, newest first; owns its entries
//  oCNewsSystem  the session's service that makes and spreads entries
// ============================================================================
#pragma once

class oCNpc;
class oCNewsSystem;

class oCNews {
public:
                    oCNews(int newsId, int spreadBlocked, oCNpc* witness, oCNpc* offender, oCNpc* victim,
                           int guildNews);

    bool            IsIdentical(int id, oCNpc* offenderNpc, oCNpc* victimNpc) const;
    void            SetSpreadTime(float t) { spreadTime = t < 0.0f ? 0.0f : t; }
    void            SetSpreadBlocked(int value);                // nonzero also ends the waiting
    void            GetNewsData(int& id, int& blocked, oCNpc*& witnessNpc, oCNpc*& offenderNpc,
                                oCNpc*& victimNpc) const;

    float           spreadTime = 0.0f;                          // ms until spread; 0: not (again)
    int             newsId = 0;
    int             spreadBlocked = 0;
    oCNpc*          witness = nullptr;                          // none owned
    oCNpc*          offender = nullptr;
    oCNpc*          victim = nullptr;
    int             guildNews = 0;                              // 1 from Npc_MemoryEntryGuild
};

class oCNewsList {
public:
    static constexpr float kSpreadDelay = 60000.0f;             // one minute

                    oCNewsList() = default;
                    ~oCNewsList();                              // the entries too
                    oCNewsList(const oCNewsList&) = delete;
    oCNewsList&     operator=(const oCNewsList&) = delete;

    void            InsertNews(oCNews* news);                   // at the front; unblocked waits a minute
    // Takes a told entry out of the list. The teller keeps it as its
    // `currentNews`, so the list still owns it, aside, until it is cleared.
    // Nothing for none or an entry of another list.
    void            RemoveNews(oCNews* news);
    oCNews*         SearchNews(int newsId, oCNpc* offender, oCNpc* victim) const;   // the first from the front
    oCNews*         GetNewsToTell(oCNpc* other) const;          // the greatest id, the newest of equals
    void            UpdateNews(oCNewsSystem* system);           // per frame: counts down, spreads at 0
    void            Clear();                                    // every entry deleted, told ones too

    int             GetCount() const;                           // entries not told
    oCNews*         GetFirst() const { return head ? head->news : nullptr; }

private:
    struct zTNode {
        oCNews*     news;
        zTNode*     next;
    };
    zTNode*         head = nullptr;
    zTNode*         told = nullptr;                             // entries told and taken out
};

class oCNewsSystem {
public:
    void            CreateNews(int newsId, int spreadBlocked, oCNpc* witness, oCNpc* offender, oCNpc* victim,
                               int guildNews);
    void            SpreadNews(oCNews* news);                   // B_ASSESSANDMEMORIZE (id, 1) per receiver
};
