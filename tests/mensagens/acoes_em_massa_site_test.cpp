// Bulk website-chat actions on plain values: how taps, Shift ranges and reconciling change the
// selection, which rule forbids an action first, the request body's shape and order, the
// only answers that confirm an action, and how typed labels are cleaned.

#include "mensagens/site/acoes_em_massa_site.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Builds selections, targets, conversations and server answers in memory and compares what the
// helpers return with literal values. alvoLivre, site and evento each give a valid baseline, and a
// case changes just the fields it is about, so a failure points at that change. The account id
// kSite ties the pieces together: it goes into the conversations, the request targets, the events
// and the "account|conversation" keys that answers are matched against. Tests share no mutable
// state, but inside the selection test the order of the taps decides the result.
const QString kSite = u"site:w0123456789abcdef"_s;

// A target that passes the rules for archiving. Fields left unset keep the type's defaults, and
// the cases lean on them: the permitted excluir case never sets exclusaoLiberada, so that default
// has to allow deleting.
AlvoDeSelecaoSite alvoLivre() {
    AlvoDeSelecaoSite a;
    a.canal = u"site"_s;
    a.papel = u"dono"_s;
    a.emMassa = true;
    a.sincronizada = true;
    return a;
}

// A website conversation of the shared account. The revision matters beyond the request body: 0
// makes the target count as not synchronised, as the metadata test expects.
ConversaMsg site(const QString& id, qint64 revisao) {
    ConversaMsg c = ConversaMsg::nova(kSite, id);
    c.revisao_site = revisao;
    return c;
}

// An event that confirms its conversation as it stands: right type, positive revision, and both
// flags as booleans. The refused cases spoil one of these at a time.
Json evento(const QString& conversa, Json resto = Json::object()) {
    Json e = {{"t", "site_estado"}, {"conta", json::js(kSite)}, {"conversa", json::js(conversa)},
              {"revisao", 4},       {"arquivada", true},        {"excluida", false}};
    // Keys in resto replace the defaults or add to them. They cannot take a key away, so the case
    // without "excluida" has to erase it by itself.
    for (auto it = resto.begin(); it != resto.end(); ++it)
        e[it.key()] = *it;
    return e;
}

} // namespace

// Expected keys are listed in the order in which they were selected, not in list order, so a range
// made upwards from d reads d, b, c.
TEST(AcoesEmMassaSite, TapsRangesAndReconcilingChangeTheSelection) {
    const QStringList lista{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s};
    // With alternar false, the tap first drops what was selected. With shift true, it takes the
    // range between the anchor and the key, and acts as a tap on that key alone when there is no
    // anchor yet.
    struct Toque {
        QString chave;
        bool alternar, shift;
    };
    struct Caso {
        const char* nome;
        QList<Toque> toques;
        QStringList esperadas;
        // A Shift range leaves the anchor where it was, so a later range would start from the same
        // key.
        std::optional<QString> ancora;
    };
    // The toggle-off case, traced: a and c are added, c is removed but stays the anchor, then
    // Shift on e appends c, d and e, which gives a, c, d, e. In the case without alternar, the
    // anchor e survives the clearing and the range comes out in list order: c, d, e.
    const QList<Caso> casos{
        {"a toggle adds and anchors", {{u"b"_s, true, false}}, {u"b"_s}, u"b"_s},
        {"a second toggle removes, the anchor stays",
         {{u"b"_s, true, false}, {u"b"_s, true, false}},
         {},
         u"b"_s},
        {"Shift ranges from the anchor, both ends included",
         {{u"b"_s, true, false}, {u"d"_s, true, true}},
         {u"b"_s, u"c"_s, u"d"_s},
         u"b"_s},
        {"Shift upwards", {{u"d"_s, true, false}, {u"b"_s, true, true}}, {u"d"_s, u"b"_s, u"c"_s}, u"d"_s},
        {"Shift after a toggle off still ranges from it",
         {{u"a"_s, true, false}, {u"c"_s, true, false}, {u"c"_s, true, false}, {u"e"_s, true, true}},
         {u"a"_s, u"c"_s, u"d"_s, u"e"_s},
         u"c"_s},
        {"Shift without an anchor toggles alone", {{u"c"_s, false, true}}, {u"c"_s}, u"c"_s},
        {"without alternar the selection starts over",
         {{u"a"_s, true, false}, {u"b"_s, true, false}, {u"d"_s, false, false}},
         {u"d"_s},
         u"d"_s},
        {"Shift without alternar keeps only the range",
         {{u"a"_s, true, false}, {u"e"_s, true, false}, {u"c"_s, false, true}},
         {u"c"_s, u"d"_s, u"e"_s},
         u"e"_s},
        {"a key that is not selectable changes nothing",
         {{u"b"_s, true, false}, {u"z"_s, false, false}},
         {u"b"_s},
         u"b"_s},
    };
    for (const Caso& caso : casos) {
        // A new selection for each case, since a leftover anchor would turn the Shift tap without
        // an anchor into a range.
        SelecaoDeConversasSite s;
        for (const Toque& t : caso.toques)
            s.tocar(t.chave, lista, t.alternar, t.shift);
        EXPECT_EQ(s.chaves(), caso.esperadas) << caso.nome;
        EXPECT_EQ(s.ancora(), caso.ancora) << caso.nome;
        // Being active depends on the keys and not on the anchor: after b is toggled twice, the
        // anchor is still b but the selection is not active.
        EXPECT_EQ(s.ativa(), !caso.esperadas.isEmpty()) << caso.nome;
    }

    SelecaoDeConversasSite s;
    s.tocar(u"b"_s, lista, true, false);
    // b was selected first and keeps its place; the rest follow in list order.
    s.todas(lista);
    EXPECT_EQ(s.chaves(), (QStringList{u"b"_s, u"a"_s, u"c"_s, u"d"_s, u"e"_s}))
        << "all of them after those already selected, none twice";
    // Reconciling keeps the selected keys that are still in the given list. b is missing from it
    // and was the anchor, so the anchor is cleared too.
    s.conciliar({u"a"_s, u"c"_s});
    EXPECT_EQ(s.chaves(), (QStringList{u"a"_s, u"c"_s}));
    EXPECT_FALSE(s.ancora()) << "the anchor went with its key";
    s.limpar();
    EXPECT_FALSE(s.ativa());
}

// Several targets break two rules at once, and the expected message shows which rule is checked
// first. The checks must keep that order, or the user would be told the wrong reason.
TEST(AcoesEmMassaSite, TheFirstRuleThatMatchesForbidsTheAction) {
    using A = AcaoEmMassaSite;
    // Changes a fresh copy of the free target, so no case can affect another.
    const auto com = [](std::function<void(AlvoDeSelecaoSite&)> f) {
        AlvoDeSelecaoSite a = alvoLivre();
        f(a);
        return a;
    };
    struct Caso {
        A acao;
        QList<AlvoDeSelecaoSite> alvos;
        // The message shown to the user, or no value when the action is allowed.
        std::optional<QString> esperado;
    };
    // The limit is inclusive: 500 targets pass and 501 are refused.
    QList<AlvoDeSelecaoSite> quinhentos(500, alvoLivre());
    QList<AlvoDeSelecaoSite> quinhentosEUm(501, alvoLivre());
    // This target also breaks the channel rule, so getting the limit message proves that the count
    // is checked before the channel.
    quinhentosEUm[3].canal = u"whatsapp"_s;
    // One bad target is enough to forbid the action for the whole selection, which is why some
    // cases put a free target beside it.
    const QList<Caso> casos{
        {A::arquivar, {}, u"Selecione uma conversa."_s},
        {A::arquivar, quinhentos, std::nullopt},
        {A::lida, quinhentosEUm, u"Selecione até 500 conversas por ação."_s},
        {A::lida,
         {alvoLivre(), com([](auto& a) { a.canal = u"whatsapp"_s; })},
         u"Esta ação vale apenas para conversas do site."_s},
        {A::lida,
         {alvoLivre(), com([](auto& a) { a.emMassa = false; })},
         u"Esta caixa ainda não oferece ações em massa."_s},
        {A::lida,
         {com([](auto& a) {
             // Both flags are off: the missing bulk support is reported before the missing
             // synchronisation.
             a.sincronizada = false;
             a.emMassa = false;
         })},
         u"Esta caixa ainda não oferece ações em massa."_s},
        {A::lida,
         {com([](auto& a) {
             // Unsynchronised and waiting for deletion: the request to refresh the list comes
             // first.
             a.sincronizada = false;
             a.exclusaoPendente = true;
         })},
         u"Atualize a lista para sincronizar o estado do site."_s},
        {A::desarquivar,
         {com([](auto& a) {
             // A pending deletion is reported before the role, even to someone who may only view.
             a.exclusaoPendente = true;
             a.papel = u"ver"_s;
         })},
         u"Há uma exclusão aguardando o prazo para desfazer."_s},
        {A::lida,
         {com([](auto& a) { a.papel = u"ver"_s; })},
         u"Você precisa de permissão para responder em todas as caixas."_s},
        {A::arquivar, {com([](auto& a) { a.papel = u"responder"_s; })}, std::nullopt},
        {A::etiquetas, {com([](auto& a) { a.papel = u"responder"_s; })}, std::nullopt},
        {A::excluir,
         {com([](auto& a) {
             // Replying is enough to archive or label but not to delete, and this role is refused
             // before the history flag is looked at.
             a.papel = u"responder"_s;
             a.exclusaoLiberada = false;
         })},
         u"Só o dono ou administrador da caixa pode excluir."_s},
        {A::excluir,
         {com([](auto& a) {
             // This role may delete, so here the history flag alone decides.
             a.papel = u"administrar"_s;
             a.exclusaoLiberada = false;
         })},
         u"Sincronize o histórico antigo antes de excluir."_s},
        {A::excluir,
         {com([](auto& a) {
             a.papel = u"administrar"_s;
             a.noArquivo = true;
         })},
         std::nullopt},
        {A::arquivar,
         {alvoLivre(), com([](auto& a) {
              // Archiving is refused because one of the two targets is already in the archive.
              a.noArquivo = true;
              a.concluida = true;
          })},
         u"Há conversas já arquivadas na seleção."_s},
        {A::desarquivar,
         {com([](auto& a) {
             // A concluded chat is in the archive as well, so it can be taken out of it.
             a.noArquivo = true;
             a.concluida = true;
         })},
         std::nullopt},
        {A::desarquivar,
         {com([](auto& a) { a.noArquivo = true; }), alvoLivre()},
         u"Há conversas fora do arquivo na seleção."_s},
        {A::concluir,
         {com([](auto& a) {
             // Concluding reports the concluded state, although the chat is archived too.
             a.concluida = true;
             a.noArquivo = true;
         })},
         u"Há conversas já concluídas na seleção."_s},
        {A::naoLida,
         {com([](auto& a) {
             // Marking as unread has no rule about the archive or the concluded state.
             a.concluida = true;
             a.noArquivo = true;
         })},
         std::nullopt},
    };
    for (qsizetype i = 0; i < casos.size(); ++i)
        EXPECT_EQ(selecao_site::impedimentoDaAcaoSite(casos[i].acao, casos[i].alvos), casos[i].esperado)
            << "case " << i;
}

TEST(AcoesEmMassaSite, ATargetReadsItsAccountAndTheInboxMetadata) {
    ContaMensageiro conta = ContaMensageiro::deMapa(Json{
        {"id", json::js(kSite)}, {"canal", "site"}, {"papel", "responder"}, {"site_conversas_v1", true}});
    ConversaMsg c = site(u"v1"_s, 3);
    c.estado = u"concluida"_s;
    // A non-zero value here is what makes the target count as waiting for deletion.
    c.exclusao_site_ate = 99;
    AlvoDeSelecaoSite a = acoes_em_massa_site::alvoDeConversaSite(c, conta, Json::object());
    EXPECT_EQ(a.canal, u"site"_s);
    EXPECT_EQ(a.papel, u"responder"_s);
    EXPECT_TRUE(a.emMassa);
    EXPECT_TRUE(a.noArquivo) << "a concluded website chat counts as archived";
    EXPECT_TRUE(a.concluida);
    EXPECT_TRUE(a.exclusaoPendente);
    EXPECT_TRUE(a.sincronizada);
    EXPECT_TRUE(a.exclusaoLiberada) << "an absent flag allows deleting";

    // Without the account: "ver"; the flags may come from the metadata alone, and a false
    // deletion flag in either place forbids deleting.
    a = acoes_em_massa_site::alvoDeConversaSite(
        site(u"v2"_s, 0), std::nullopt, Json{{"site_conversas_v1", true}, {"site_exclusao_v1", false}});
    // Falling back to "ver" is the cautious choice: the rules tested above refuse to mark chats as
    // read with that role.
    EXPECT_EQ(a.papel, u"ver"_s);
    EXPECT_TRUE(a.emMassa);
    EXPECT_FALSE(a.sincronizada);
    EXPECT_FALSE(a.exclusaoLiberada);
    // The text "true" in place of the boolean. The metadata is empty this time, so both results
    // below come from the account's map.
    conta.mapa["site_conversas_v1"] = "true";
    conta.mapa["site_exclusao_v1"] = false;
    a = acoes_em_massa_site::alvoDeConversaSite(site(u"v3"_s, 1), conta, Json::object());
    EXPECT_FALSE(a.emMassa) << "only a boolean true offers bulk actions";
    EXPECT_FALSE(a.exclusaoLiberada);
}

// The whole serialised text is compared, so key order counts, and so does leaving out "etiquetas"
// and "motivo" when they have no value. Labels go out as given: "vip" and "VIP" both stay.
TEST(AcoesEmMassaSite, TheBodyKeepsItsKeysInOrder) {
    // Different revisions show that each target carries its own.
    const std::vector<ConversaMsg> cs{site(u"v1"_s, 3), site(u"v2"_s, 7)};
    EXPECT_EQ(
        json::texto(acoes_em_massa_site::corpoDaAcao(u"op-1"_s, AcaoEmMassaSite::naoLida, cs, std::nullopt,
                                                     std::nullopt)),
        uR"({"operacao":"op-1","acao":"nao_lida","alvos":[{"conta":"site:w0123456789abcdef","conversa":"v1","revisao":3},{"conta":"site:w0123456789abcdef","conversa":"v2","revisao":7}]})"_s);
    EXPECT_EQ(
        json::texto(acoes_em_massa_site::corpoDaAcao(u"op-2"_s, AcaoEmMassaSite::etiquetas, {cs[0]},
                                                     QStringList{u"vip"_s, u"VIP"_s}, std::nullopt)),
        uR"({"operacao":"op-2","acao":"etiquetas","alvos":[{"conta":"site:w0123456789abcdef","conversa":"v1","revisao":3}],"etiquetas":["vip","VIP"]})"_s);
    EXPECT_EQ(
        json::texto(acoes_em_massa_site::corpoDaAcao(u"op-3"_s, AcaoEmMassaSite::concluir, {cs[1]},
                                                     std::nullopt, u"sem_resposta"_s)),
        uR"({"operacao":"op-3","acao":"concluir","alvos":[{"conta":"site:w0123456789abcdef","conversa":"v2","revisao":7}],"motivo":"sem_resposta"})"_s);
}

TEST(AcoesEmMassaSite, OnlyAnAnswerForEveryTargetConfirms) {
    // Each key joins account and conversation with a bar, and an event has to match on both
    // fields.
    const QStringList alvos{kSite + u"|v1"_s, kSite + u"|v2"_s};
    const Json dois = Json::array({evento(u"v1"_s), evento(u"v2"_s)});
    struct Caso {
        const char* nome;
        Json resposta;
        bool confirma;
    };
    // Counting events is not enough: v1 twice gives two events for two targets but leaves v2
    // unanswered. Covering every target is not enough either, since an extra event for v9 refuses
    // the whole answer. The order of the events does not matter.
    const QList<Caso> casos{
        {"one event per target", Json{{"ok", true}, {"eventos", dois}}, true},
        {"not-object entries are ignored",
         Json{{"ok", true}, {"eventos", Json::array({evento(u"v2"_s), 3, evento(u"v1"_s)})}}, true},
        {"ok missing", Json{{"eventos", dois}}, false},
        {"ok not a boolean", Json{{"ok", "true"}, {"eventos", dois}}, false},
        {"one event fewer", Json{{"ok", true}, {"eventos", Json::array({evento(u"v1"_s)})}}, false},
        {"no events", Json{{"ok", true}}, false},
        {"a repeated conversation",
         Json{{"ok", true}, {"eventos", Json::array({evento(u"v1"_s), evento(u"v1"_s)})}}, false},
        {"a foreign conversation",
         Json{{"ok", true}, {"eventos", Json::array({evento(u"v1"_s), evento(u"v9"_s)})}}, false},
        {"one more than the targets",
         Json{{"ok", true}, {"eventos", Json::array({evento(u"v1"_s), evento(u"v2"_s), evento(u"v9"_s)})}},
         false},
        {"another event type",
         Json{{"ok", true},
              {"eventos", Json::array({evento(u"v1"_s), evento(u"v2"_s, Json{{"t", "estado"}})})}},
         false},
        {"revision 0",
         Json{{"ok", true},
              {"eventos", Json::array({evento(u"v1"_s), evento(u"v2"_s, Json{{"revisao", 0}})})}},
         false},
        {"revision as text",
         Json{{"ok", true},
              {"eventos", Json::array({evento(u"v1"_s), evento(u"v2"_s, Json{{"revisao", "5"}})})}},
         false},
        {"excluida missing",
         Json{{"ok", true},
              {"eventos", Json::array({evento(u"v1"_s),
                                       [] {
                                           Json e = evento(u"v2"_s);
                                           e.erase("excluida");
                                           return e;
                                       }()})}},
         false},
        {"arquivada as a number",
         Json{{"ok", true},
              {"eventos", Json::array({evento(u"v1"_s), evento(u"v2"_s, Json{{"arquivada", 1}})})}},
         false},
        {"events not a list", Json{{"ok", true}, {"eventos", Json::object()}}, false},
        {"not an object", Json::array(), false},
    };
    for (const Caso& caso : casos) {
        const auto r = acoes_em_massa_site::eventosConfirmados(caso.resposta, alvos);
        EXPECT_EQ(r.has_value(), caso.confirma) << caso.nome;
        // Two even when the list held three entries, because the stray number is not counted as an
        // event.
        if (r) EXPECT_EQ(r->size(), 2u) << caso.nome;
    }
    // The same conversation selected twice is one target.
    EXPECT_TRUE(acoes_em_massa_site::eventosConfirmados(
        Json{{"ok", true}, {"eventos", Json::array({evento(u"v1"_s)})}},
        {kSite + u"|v1"_s, kSite + u"|v1"_s}));

    struct Segundos {
        Json resposta;
        qint64 esperado;
    };
    // Fractions are cut, so 8.9 gives 8. Text, a negative number or a missing key gives 0.
    for (const Segundos& s : QList<Segundos>{{Json{{"desfazer_segundos", 8}}, 8},
                                             {Json{{"desfazer_segundos", 8.9}}, 8},
                                             {Json{{"desfazer_segundos", "8"}}, 0},
                                             {Json{{"desfazer_segundos", -3}}, 0},
                                             {Json::object(), 0}})
        EXPECT_EQ(acoes_em_massa_site::segundosParaDesfazer(s.resposta), s.esperado)
            << json::texto(s.resposta).toStdString();
}

TEST(AcoesEmMassaSite, TypedLabelsAreTrimmedWithoutEmptiesOrRepeats) {
    // Traced: "vip" is trimmed and kept, the blank piece is dropped, "atacado" is kept, the second
    // "vip" is a repeat, "VIP" stays because case counts, and the last comma adds nothing.
    EXPECT_EQ(acoes_em_massa_site::etiquetasDigitadas(u"  vip , ,atacado,vip, VIP ,"_s),
              (QStringList{u"vip"_s, u"atacado"_s, u"VIP"_s}));
    EXPECT_TRUE(acoes_em_massa_site::etiquetasDigitadas(u" , ,"_s).isEmpty());
    EXPECT_EQ(acoes_em_massa_site::textoSite(u"Exclusão agendada."_s, u"en"_s), u"Deletion scheduled."_s);
    EXPECT_EQ(acoes_em_massa_site::textoSite(u"Exclusão agendada."_s, u"es"_s), u"Exclusão agendada."_s)
        << "Spanish shows the Portuguese text";
}
