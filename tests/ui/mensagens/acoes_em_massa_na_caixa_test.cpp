// Website chats selected on the inbox page and acted on together, over the real inbox state,
// its encrypted store and the account stand-in: the gestures that select, the bar and its
// reasons, every request as the server receives it, the answers that confirm or not, the
// deletion's undo, and how the bar looks.

#include "ui/mensagens/mensagens_page.h"

#include "core/app_state/servicos.h"
#include "mensagens/mensagens_apoio.h"

#include "data/store.h"
#include "mensagens/atendente/atendente_estado.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/faixa_do_topo.h"
#include "ui/base/navegador.h"
#include "ui/base/servicos_da_interface.h"
#include "ui/base/tema.h"
#include "ui/mensagens/barra_selecao_site.h"
#include "ui/mensagens/linha_da_caixa.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace mensagens_teste;

namespace {

const QString kSite = u"site:w0123456789abcdef"_s;
// Counting the bodies received on this path is how the tests prove that a cancelled or locally
// refused action sent nothing.
const QString kAcoes = u"/site/conversas/acoes"_s;

// The role is the parameter because it decides what the page offers: with "dono" a deletion goes
// through, with "responder" the entry for it is disabled.
Json contaSite(const QString& papel = u"dono"_s) {
    return Json{{"id", json::js(kSite)},
                {"canal", "site"},
                {"apelido", "Loja"},
                {"papel", json::js(papel)},
                {"site_conversas_v1", true}};
}

// Holds one page per test inside a real navigator. The helpers dereference `pagina` without a
// check, so a test calls `carregarCom`, writes its chats with `site` and then calls `abrirPagina`
// before it uses any other page helper.
class AcoesEmMassaNaCaixa : public MensagensBase {
protected:
    void SetUp() override {
        MensagensBase::SetUp();
        // Notices are reached through static calls and outlive a test, so they are cleared here;
        // otherwise `avisosVisiveis` could still hold the sentence of an earlier test.
        AvisoNoTopo::esconderAvisos();
        nav = std::make_unique<Navegador>(nullptr, false);
        nav->resize(1100, 760);
        nav->show();
    }
    void TearDown() override {
        // The navigator goes first because the page it shows works on pointers to the state, the
        // attendant and the store, which have to exist until the page is gone. The short spin lets
        // queued work finish before the base cleans up.
        nav.reset();
        girar(50);
        AvisoNoTopo::esconderAvisos();
        tema::aplicar(tema::Modo::claro, 1.0);
        MensagensBase::TearDown();
    }
    // Writes one website chat straight to the store. The id must be a letter followed by a number,
    // since the number also sets the age. `f` runs after the defaults, so it can replace any of
    // them.
    void site(const QString& id, const std::function<void(ConversaMsg&)>& f = {}) {
        ConversaMsg c = ConversaMsg::nova(kSite, id);
        c.nome_perfil = u"Visitante "_s + id;
        // A higher number means an older chat: v1 is 61 seconds old and v4 is 64, so a list with
        // the newest first shows them as v1, v2, v3, v4.
        c.ultimo_em = agoraS() - 60 - id.mid(1).toInt();
        c.previa = u"Oi"_s;
        c.estado = u"pessoa"_s;
        // The revision goes out with each target, so tests that compare bodies or confirmed states
        // count from this 3.
        c.revisao_site = 3;
        if (f) f(c);
        aguardar(banco()->gravarConversaParaTeste(c));
    }
    // To be called after the chats are written. The wait uses EXPECT rather than ASSERT because
    // ASSERT returns without a value, which a function returning a reference does not allow.
    MensagensPage& abrirPagina() {
        ServicosDaPaginaDeMensagens s{&estado(), &atendente(), &servicos::store(), {}};
        pagina = new MensagensPage({}, s);
        nav->definirInicio(pagina);
        EXPECT_TRUE(apoio::girarAte([this] { return pagina->carregada(); }, 20'000));
        // The pill is chosen explicitly so that row numbers start from the same list in every
        // test, whichever filter the page opens with.
        pagina->escolher(u"pilula-todas"_s);
        girar(30);
        return *pagina;
    }
    // Waits for a reload to end so that the rows read next are current. A failed ASSERT leaves
    // only this helper; the calling test goes on.
    void assentar() {
        ASSERT_TRUE(apoio::girarAte([this] { return !pagina->recarregando(); }, 20'000));
        girar(30);
    }
    // Gives -1 for a chat the list does not show, which the archive test relies on. Only the
    // conversation id is compared, so ids must differ between accounts. Rows move on reload, hence
    // the lookup at each use instead of a stored number.
    int linhaDe(const QString& id) const {
        const QList<LinhaExibida>& ls = pagina->modelo().linhas();
        for (int i = 0; i < ls.size(); ++i)
            if (ls[i].conversaId == id) return i;
        return -1;
    }
    // The ids come in the order the page gives them, which is that of the list and not of the
    // taps: v2 tapped before v1 still reads v1, v2.
    QStringList selecionadas() const {
        QStringList r;
        for (const ConversaMsg& c : pagina->selecionadas())
            r << c.conversa_id;
        return r;
    }
    // Maps each action to its text and whether it is enabled. The text of a disabled one carries
    // the reason after a colon. An action that is not offered reads as an empty text and false, so
    // a false alone does not show that the entry exists.
    QMap<AcaoEmMassaSite, std::pair<QString, bool>> acoes() const {
        QMap<AcaoEmMassaSite, std::pair<QString, bool>> r;
        for (const MensagensPage::EntradaDaAcao& e : pagina->entradasDasAcoes())
            r.insert(e.acao, {e.texto, e.habilitada});
        return r;
    }
    // Runs the action and waits for its end.
    bool agir(AcaoEmMassaSite acao) {
        // False covers several ends: a cancelled question, a refusal on this device, a refusal by
        // the server and an answer that does not confirm. Tests tell them apart by the requests
        // and the notices.
        const bool r = aguardar(pagina->acaoSelecionadas(acao));
        assentar();
        return r;
    }
    // Returns the parsed bodies of the POSTs the server recorded on the path, so `first` and
    // `last` can be compared field by field.
    QList<Json> corpos(const QString& caminho) const {
        QList<Json> r;
        for (const apoio::PedidoGravado& p : servidor.mensagens.pedidos("POST", caminho))
            r << json::ler(p.corpo);
        return r;
    }
    // Does nothing unless the environment names a folder, so a normal run writes no images. With a
    // folder it saves the window once per theme and goes back to light, which the rest of the test
    // expects.
    void capturar(const QString& nome) {
        const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS");
        if (pasta.isEmpty()) return;
        QDir().mkpath(pasta);
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            girar(30);
            nav->grab().save(QDir(pasta).filePath(nome + (escuro ? u"_escuro.png"_s : u"_claro.png"_s)));
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }

    std::unique_ptr<Navegador> nav;
    // Null until `abrirPagina` and not reset by the fixture; it must not be used once `nav` is
    // gone.
    MensagensPage* pagina = nullptr;
};

} // namespace

TEST_F(AcoesEmMassaNaCaixa, TapsSelectOneARangeOrAllAndEveryFilterChoiceStartsOver) {
    carregarCom(Json::array({contaSite(), contaWhats()}));
    for (const QString& id : {u"v1"_s, u"v2"_s, u"v3"_s, u"v4"_s})
        site(id);
    ConversaMsg w = ConversaMsg::nova(u"whatsapp:1"_s, u"5501"_s);
    // At 30 seconds old this chat is newer than v1 at 61, which puts the WhatsApp row at 0 and the
    // website rows from 1 to 4.
    w.ultimo_em = agoraS() - 30;
    w.estado = u"pessoa"_s;
    aguardar(banco()->gravarConversaParaTeste(w));
    MensagensPage& p = abrirPagina();
    // Asserted rather than expected, because the range and the taps below mean nothing if the rows
    // lie in another order.
    ASSERT_EQ(linhaDe(u"5501"_s), 0);
    ASSERT_EQ(linhaDe(u"v1"_s), 1);

    // Nothing selected: a plain tap opens; Shift selects that one alone.
    p.tocarNaLinha(linhaDe(u"v2"_s), Qt::NoModifier);
    EXPECT_EQ(p.aberta(), (std::pair{kSite, u"v2"_s}));
    EXPECT_FALSE(p.selecao().ativa());
    // `isVisibleTo` asks whether the bar would show within the page, so the answer does not depend
    // on the state of the window itself.
    EXPECT_FALSE(p.barraDeSelecao()->isVisibleTo(&p));
    p.tocarNaLinha(linhaDe(u"v2"_s), Qt::ShiftModifier);
    EXPECT_EQ(selecionadas(), QStringList{u"v2"_s});
    EXPECT_TRUE(p.barraDeSelecao()->isVisibleTo(&p));
    EXPECT_EQ(p.barraDeSelecao()->texto(), u"1 selecionadas"_s);
    EXPECT_TRUE(p.modelo().linha(linhaDe(u"v2"_s))->selecionada);
    // Once something is selected a plain tap toggles, Shift adds the range from the anchor.
    p.tocarNaLinha(linhaDe(u"v1"_s), Qt::NoModifier);
    EXPECT_EQ(selecionadas(), (QStringList{u"v1"_s, u"v2"_s}));
    p.tocarNaLinha(linhaDe(u"v4"_s), Qt::ShiftModifier);
    // The range adds and does not toggle: v1 and v2 were already selected and stay so, while v3
    // and v4 join them.
    EXPECT_EQ(selecionadas(), (QStringList{u"v1"_s, u"v2"_s, u"v3"_s, u"v4"_s}));
    // A row of another channel opens and empties the selection.
    p.tocarNaLinha(linhaDe(u"5501"_s), Qt::NoModifier);
    EXPECT_FALSE(p.selecao().ativa());
    EXPECT_EQ(p.aberta(), (std::pair{u"whatsapp:1"_s, u"5501"_s}));
    // Control adds; Escape empties; Control+A selects every website chat the filter shows.
    p.tocarNaLinha(linhaDe(u"v3"_s), Qt::ControlModifier);
    EXPECT_EQ(selecionadas(), QStringList{u"v3"_s});
    auto* lista = p.findChild<QListView*>(u"mensagens-lista"_s);
    // Keys are sent to the list, the widget that has to handle them, and not to the page.
    QTest::keyClick(lista, Qt::Key_Escape);
    EXPECT_FALSE(p.selecao().ativa());
    QTest::keyClick(lista, Qt::Key_A, Qt::ControlModifier);
    // Four of the five rows: the WhatsApp chat at row 0 is left out.
    EXPECT_EQ(selecionadas(), (QStringList{u"v1"_s, u"v2"_s, u"v3"_s, u"v4"_s}));
    capturar(u"mensagens_selecao"_s);
    // A selection kept across filters could make an action reach chats the person no longer sees.
    p.escolher(u"pilula-nao-lidas"_s);
    EXPECT_FALSE(p.selecao().ativa()) << "a quick filter starts the selection over";
    p.escolher(u"pilula-todas"_s);
    // Selects again first; with an empty selection the check after the keystroke would pass
    // without proving anything.
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    // In Qt `setText` emits `textChanged` but not `textEdited`, so the selection has to be dropped
    // on a change made by code too.
    p.findChild<QLineEdit*>(u"mensagens-busca"_s)->setText(u"v"_s);
    EXPECT_FALSE(p.selecao().ativa()) << "so does a keystroke in the search";
}

TEST_F(AcoesEmMassaNaCaixa, AnArchiveGoesOutInOrderAndTheConfirmedStatesReachTheStore) {
    carregarCom(Json::array({contaSite()}));
    site(u"v1"_s);
    // A revision unlike the default shows that each target is sent with its own and not with one
    // shared by the request.
    site(u"v2"_s, [](ConversaMsg& c) { c.revisao_site = 7; });
    site(u"v3"_s);
    MensagensPage& p = abrirPagina();
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    p.selecionarNaLinha(linhaDe(u"v2"_s));
    // Neither chat is archived, so archiving is enabled while its opposite is listed but disabled,
    // with the reason in its text.
    const auto oferecidas = acoes();
    EXPECT_EQ(oferecidas.value(AcaoEmMassaSite::arquivar), (std::pair{u"Arquivar"_s, true}));
    EXPECT_EQ(oferecidas.value(AcaoEmMassaSite::desarquivar),
              (std::pair{u"Desarquivar: Há conversas fora do arquivo na seleção."_s, false}));
    // The bar's menu lists the same, in order.
    p.barraDeSelecao()->menu()->aboutToShow();
    // Emitting `aboutToShow` by hand prepares the menu without popping it up, so its actions can
    // be read directly.
    QStringList textos;
    for (QAction* a : p.barraDeSelecao()->menu()->actions())
        textos << a->text();
    ASSERT_EQ(textos.size(), 7);
    EXPECT_EQ(textos.first(), u"Arquivar"_s);
    EXPECT_EQ(textos.last(), u"Excluir"_s);

    EXPECT_TRUE(agir(AcaoEmMassaSite::arquivar));
    const QList<Json> enviados = corpos(kAcoes);
    // Both chats travel in a single request, which is what lets one operation id stand for the
    // whole action.
    ASSERT_EQ(enviados.size(), 1);
    const Json& corpo = enviados.first();
    QStringList chaves;
    for (auto it = corpo.begin(); it != corpo.end(); ++it)
        chaves << QString::fromStdString(it.key());
    // The keys are expected in the order the body was built. Sorted keys would read acao, alvos,
    // operacao, so this also pins a JSON type that keeps insertion order.
    EXPECT_EQ(chaves, (QStringList{u"operacao"_s, u"acao"_s, u"alvos"_s}));
    // The shape is that of a version 4 UUID: the third group starts with 4 and the fourth with 8,
    // 9, a or b.
    EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s)
                    .match(json::qs(corpo["operacao"]))
                    .hasMatch())
        << corpo.dump();
    EXPECT_EQ(corpo["acao"], "arquivar");
    // Comparing arrays is sensitive to order, so this checks that the targets follow the list as
    // well as their revisions, 3 and 7.
    EXPECT_EQ(corpo["alvos"],
              Json::array({Json{{"conta", json::js(kSite)}, {"conversa", "v1"}, {"revisao", 3}},
                           Json{{"conta", json::js(kSite)}, {"conversa", "v2"}, {"revisao", 7}}}));
    EXPECT_FALSE(p.selecao().ativa()) << "a confirmed action empties the selection";
    EXPECT_FALSE(p.ocupada());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Conversas atualizadas."_s));
    // Read back from the store and not from the page, to show that the confirmed state was
    // written.
    const std::optional<ConversaMsg> v1 = aguardar(banco()->conversa(kSite, u"v1"_s));
    ASSERT_TRUE(v1);
    EXPECT_TRUE(v1->arquivada_site);
    // The chat was stored at 3 and the server's confirmation raised it by one.
    EXPECT_EQ(v1->revisao_site, 4);
    EXPECT_FALSE(aguardar(banco()->conversa(kSite, u"v3"_s))->arquivada_site);
    EXPECT_EQ(linhaDe(u"v1"_s), -1) << "an archived website chat leaves the list";

    // A second run from the old revision is refused by the server, and the person is told.
    p.escolher(u"pilula-arquivadas-site"_s);
    // The archived chats arrive with the reload this pill starts; looking for v1 before it ends
    // could give row -1.
    assentar();
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    // The server's states are keyed as account, bar, conversation. The device holds revision 4 for
    // v1, so a server at 9 has moved on and refuses the request.
    servidor.mensagens.estadosDoSite[kSite + u"|v1"_s]["revisao"] = 9;
    EXPECT_FALSE(agir(AcaoEmMassaSite::desarquivar));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"A conversa mudou. Atualize a lista."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    EXPECT_EQ(selecionadas(), QStringList{u"v1"_s}) << "the selection stays for a retry";
}

TEST_F(AcoesEmMassaNaCaixa, AnAnswerThatDoesNotConfirmEveryTargetAppliesNothing) {
    carregarCom(Json::array({contaSite()}));
    site(u"v1"_s);
    site(u"v2"_s);
    MensagensPage& p = abrirPagina();
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    p.selecionarNaLinha(linhaDe(u"v2"_s));
    // The event for v1 is complete and plausible by itself, with 3 raised to 4 and archived set.
    // Only the absence of v2 makes the answer insufficient.
    const Json umSo = Json{{"t", "site_estado"}, {"conta", json::js(kSite)}, {"conversa", "v1"},
                           {"revisao", 4},       {"arquivada", true},        {"excluida", false}};
    servidor.mensagens.respostaDaAcaoSite = Json{{"ok", true}, {"eventos", Json::array({umSo})}};
    EXPECT_FALSE(agir(AcaoEmMassaSite::arquivar));
    EXPECT_TRUE(
        AvisoNoTopo::avisosVisiveis().contains(u"Não foi possível confirmar a ação. Atualize a lista."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();
    EXPECT_FALSE(aguardar(banco()->conversa(kSite, u"v1"_s))->arquivada_site) << "not even the one it named";
    EXPECT_EQ(selecionadas(), (QStringList{u"v1"_s, u"v2"_s}));
    // The busy state has to end after a failure as it does after a success.
    EXPECT_FALSE(p.ocupada());
}

TEST_F(AcoesEmMassaNaCaixa, ADeletionIsAskedFirstAndCanBeUndoneWithinTheServersSeconds) {
    carregarCom(Json::array({contaSite()}));
    site(u"v1"_s);
    site(u"v2"_s);
    MensagensPage& p = abrirPagina();
    // An empty optional stands for a dismissed question. The lambda below captures it by
    // reference, so assigning it later changes the next answer.
    std::optional<QString> resposta;
    int perguntas = 0;
    // Replaces the dialog. `n` is the number of selected chats. Inside a coroutine only EXPECT can
    // be used, since ASSERT contains a plain `return`.
    p.perguntarAcaoSite = [&](QWidget*, AcaoEmMassaSite, int n) -> QCoro::Task<std::optional<QString>> {
        ++perguntas;
        EXPECT_EQ(n, 1);
        co_return resposta;
    };
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    // Cancelling also returns false, though nothing failed; the selection is kept so the person
    // can go on from it.
    EXPECT_FALSE(agir(AcaoEmMassaSite::excluir));
    EXPECT_EQ(perguntas, 1);
    EXPECT_TRUE(corpos(kAcoes).isEmpty()) << "cancelled: nothing is sent";
    EXPECT_EQ(selecionadas(), QStringList{u"v1"_s});

    resposta = u"sim"_s;
    // The time for undoing comes from the server: 8 seconds here must become a strip of 8'000 ms.
    servidor.mensagens.desfazerSegundosDoSite = 8;
    EXPECT_TRUE(agir(AcaoEmMassaSite::excluir));
    ASSERT_EQ(corpos(kAcoes).size(), 1);
    // The undo request below must name this same operation.
    const QString operacao = json::qs(corpos(kAcoes).first()["operacao"]);
    // A chat with a scheduled deletion stays in the list and only its preview changes.
    EXPECT_EQ(p.modelo().linha(linhaDe(u"v1"_s))->previa, u"Exclusão agendada."_s);
    const QList<FaixaPtr>& faixas = servicos_ui::faixasDoTopo().faixas();
    ASSERT_FALSE(faixas.isEmpty());
    // Copied out of the list because `faixas` is a reference to the live one, while this strip is
    // needed again further down.
    const FaixaPtr faixa = faixas.first();
    EXPECT_EQ(faixa->rotuloDaAcao, u"Desfazer"_s);
    EXPECT_EQ(faixa->duracaoMs, 8'000);
    // A pending deletion forbids every other action meanwhile.
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    EXPECT_EQ(acoes().value(AcaoEmMassaSite::lida).second, false);
    EXPECT_EQ(acoes().value(AcaoEmMassaSite::lida).first,
              u"Marcar como lida: Há uma exclusão aguardando o prazo para desfazer."_s);
    // Selecting a row adds to what is selected, so v1 has to be dropped here or the later deletion
    // would include it beside v2.
    p.cancelarSelecao();

    ASSERT_TRUE(faixa->aoAgir);
    // Calls the strip's handler directly, as pressing Desfazer would. It returns before the
    // request is answered, hence the waits that follow.
    faixa->aoAgir();
    ASSERT_TRUE(apoio::girarAte([&] { return corpos(u"/site/conversas/desfazer"_s).size() == 1; }, 20'000));
    EXPECT_EQ(corpos(u"/site/conversas/desfazer"_s).first(), (Json{{"operacao", json::js(operacao)}}));
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            // Polls the store until the deadline is back to 0, the value of a chat with no
            // deletion pending; the request being received does not yet mean its answer was
            // applied.
            const std::optional<ConversaMsg> c = aguardar(banco()->conversa(kSite, u"v1"_s));
            return c && c->exclusao_site_ate == 0;
        },
        20'000));
    assentar();
    EXPECT_NE(p.modelo().linha(linhaDe(u"v1"_s))->previa, u"Exclusão agendada."_s);

    // Without undo seconds: a plain notice of the default length (which the notice layer
    // shows for its own 5 seconds).
    servidor.mensagens.desfazerSegundosDoSite = 0;
    p.selecionarNaLinha(linhaDe(u"v2"_s));
    EXPECT_TRUE(agir(AcaoEmMassaSite::excluir));
    ASSERT_FALSE(servicos_ui::faixasDoTopo().faixas().isEmpty());
    // Without a label the strip offers no action, so there is nothing to press for an undo.
    EXPECT_FALSE(servicos_ui::faixasDoTopo().faixas().first()->rotuloDaAcao);
    EXPECT_EQ(servicos_ui::faixasDoTopo().faixas().first()->duracaoMs, 5'000);
}

TEST_F(AcoesEmMassaNaCaixa, RolesAndTheLimitDisableActionsWithTheirReasonAndTheServerRefusesToo) {
    carregarCom(Json::array({contaSite(u"responder"_s)}));
    // One chat more than the limit of 500, with ids v0 to v500. The newest is v0, which makes it
    // row 0.
    for (int i = 0; i < 501; ++i)
        site(u"v"_s + QString::number(i));
    MensagensPage& p = abrirPagina();
    assentar();
    p.selecionarNaLinha(0);
    const auto umaSo = acoes();
    EXPECT_TRUE(umaSo.value(AcaoEmMassaSite::arquivar).second);
    EXPECT_TRUE(umaSo.value(AcaoEmMassaSite::etiquetas).second);
    EXPECT_EQ(umaSo.value(AcaoEmMassaSite::excluir),
              (std::pair{u"Excluir: Só o dono ou administrador da caixa pode excluir."_s, false}));
    // The rule is the server's too: a deletion sent anyway is refused and the refusal shown.
    p.perguntarAcaoSite = [](QWidget*, AcaoEmMassaSite, int) -> QCoro::Task<std::optional<QString>> {
        // The question would be answered with a yes, so only the role can stop this deletion.
        co_return u"sim"_s;
    };
    EXPECT_FALSE(agir(AcaoEmMassaSite::excluir));
    EXPECT_TRUE(corpos(kAcoes).isEmpty()) << "refused here before any request";
    EXPECT_TRUE(
        AvisoNoTopo::avisosVisiveis().contains(u"Só o dono ou administrador da caixa pode excluir."_s));
    // The server says "dono" just long enough for the device to load it, then goes back to
    // "responder" without another load. With the local check out of the way, the request really
    // leaves and the refusal is the server's.
    servidor.mensagens.contas = Json::array({contaSite(u"dono"_s)});
    aguardar(estado().carregar());
    servidor.mensagens.contas = Json::array({contaSite(u"responder"_s)});
    // The server holds "responder" while this device still reads "dono".
    servidor.mensagens.falhar("POST", kAcoes, {403},
                              R"({"error":{"type":"sem_permissao","message":"Só quem administra exclui."}})");
    // Still acts on the chat at row 0, since a refused action leaves the selection as it was.
    EXPECT_FALSE(agir(AcaoEmMassaSite::excluir));
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().contains(u"Só quem administra exclui."_s))
        << AvisoNoTopo::avisosVisiveis().join(u" | "_s).toStdString();

    p.selecionarTodas();
    // Selecting everything is not capped; the limit applies to the actions, which is why 501 can
    // be selected at all.
    EXPECT_EQ(p.selecionadas().size(), 501u);
    EXPECT_EQ(p.barraDeSelecao()->texto(), u"501 selecionadas"_s);
    // Covers every entry, so the limit's reason is the one shown whatever else might apply to an
    // action.
    for (const MensagensPage::EntradaDaAcao& e : p.entradasDasAcoes()) {
        EXPECT_FALSE(e.habilitada);
        EXPECT_TRUE(e.texto.endsWith(u": Selecione até 500 conversas por ação."_s)) << e.texto.toStdString();
    }
    // How the menu reads with every action forbidden.
    if (const QString pasta = qEnvironmentVariable("LUMORA_CAPTURAS"); !pasta.isEmpty()) {
        QMenu* menu = p.barraDeSelecao()->menu();
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            // `popup` returns at once, unlike `exec`, so the test can go on to grab the open menu.
            menu->popup(p.mapToGlobal(QPoint(40, 200)));
            girar(50);
            menu->grab().save(QDir(pasta).filePath(escuro ? u"mensagens_acoes_escuro.png"_s
                                                          : u"mensagens_acoes_claro.png"_s));
            menu->hide();
        }
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    // Selecting a selected row takes it out, which brings 501 down to exactly 500.
    p.selecionarNaLinha(0);
    EXPECT_EQ(p.selecionadas().size(), 500u);
    EXPECT_TRUE(acoes().value(AcaoEmMassaSite::arquivar).second) << "500 is allowed";
}

TEST_F(AcoesEmMassaNaCaixa, LabelsAndReasonsAreSentCleanAndAnEmptyAnswerSendsNothing) {
    carregarCom(Json::array({contaSite()}));
    site(u"v1"_s);
    MensagensPage& p = abrirPagina();
    // Split at the commas this leaves only blanks, so no label remains. The lambda reads the
    // variable by reference, and each later assignment is the next answer.
    QString resposta = u" , , "_s;
    p.perguntarAcaoSite = [&](QWidget*, AcaoEmMassaSite, int) -> QCoro::Task<std::optional<QString>> {
        co_return resposta;
    };
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    EXPECT_FALSE(agir(AcaoEmMassaSite::etiquetas));
    EXPECT_TRUE(corpos(kAcoes).isEmpty());
    EXPECT_TRUE(AvisoNoTopo::avisosVisiveis().isEmpty()) << "silently";
    // Traced: "vip" is trimmed, the empty piece is dropped, "atacado" is trimmed, the second "vip"
    // is a repeat and goes, and "VIP" stays because case counts.
    resposta = u" vip ,, atacado ,vip,VIP"_s;
    EXPECT_TRUE(agir(AcaoEmMassaSite::etiquetas));
    ASSERT_EQ(corpos(kAcoes).size(), 1);
    EXPECT_EQ(corpos(kAcoes).last()["etiquetas"], Json::array({"vip", "atacado", "VIP"}));
    EXPECT_EQ(aguardar(banco()->conversa(kSite, u"v1"_s))->etiquetas,
              (QStringList{u"vip"_s, u"atacado"_s, u"VIP"_s}));
    resposta = u"sem_resposta"_s;
    // The confirmed action before this one emptied the selection, so v1 is selected again.
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    EXPECT_TRUE(agir(AcaoEmMassaSite::concluir));
    ASSERT_EQ(corpos(kAcoes).size(), 2);
    // For this action the answer is the reason's code and goes out as `motivo`; the labels of the
    // earlier request must not leak into it.
    EXPECT_EQ(corpos(kAcoes).last()["motivo"], "sem_resposta");
    EXPECT_FALSE(corpos(kAcoes).last().contains("etiquetas"));
    EXPECT_EQ(aguardar(banco()->conversa(kSite, u"v1"_s))->estado, u"concluida"_s);
}

TEST_F(AcoesEmMassaNaCaixa, ASecondaryClickSelectsTheRowAloneAndOffersOpenAndMore) {
    carregarCom(Json::array({contaSite()}));
    site(u"v1"_s);
    site(u"v2"_s);
    site(u"v3"_s);
    MensagensPage& p = abrirPagina();
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    p.selecionarNaLinha(linhaDe(u"v2"_s));
    // Prepares the selection and returns the entries without opening a menu, so both can be
    // checked directly.
    const auto entradas = p.prepararMenuSite(linhaDe(u"v3"_s));
    EXPECT_EQ(selecionadas(), QStringList{u"v3"_s}) << "an unselected row becomes the only one";
    // Open and more, followed by the seven actions the bar also lists.
    ASSERT_EQ(entradas.size(), 9);
    EXPECT_EQ(std::get<0>(entradas[0]), u"abrir"_s);
    EXPECT_EQ(std::get<0>(entradas[1]), u"mais"_s);
    EXPECT_EQ(std::get<1>(entradas[1]), u"Mais opções"_s);
    EXPECT_EQ(std::get<0>(entradas[2]), u"acao:arquivar"_s);
    p.selecionarNaLinha(linhaDe(u"v2"_s));
    // With two chats selected, the entries that concern a single chat are gone and only the seven
    // actions are left.
    EXPECT_EQ(p.prepararMenuSite(linhaDe(u"v2"_s)).size(), 7) << "a selected row keeps the selection";
    EXPECT_EQ(selecionadas(), (QStringList{u"v2"_s, u"v3"_s}));
    p.escolherNoMenuSite(linhaDe(u"v2"_s), u"acao:lida"_s);
    // Choosing from the menu returns no task to wait on. The request is recorded before its answer
    // is applied, so the wait also needs the page to be no longer busy.
    ASSERT_TRUE(apoio::girarAte([&] { return corpos(kAcoes).size() == 1 && !p.ocupada(); }, 20'000));
    EXPECT_EQ(corpos(kAcoes).first()["acao"], "lida");
    // The confirmed action left nothing selected; without this the check that opening clears the
    // selection would be empty.
    p.selecionarNaLinha(linhaDe(u"v1"_s));
    p.escolherNoMenuSite(linhaDe(u"v1"_s), u"abrir"_s);
    EXPECT_FALSE(p.selecao().ativa());
    EXPECT_EQ(p.aberta(), (std::pair{kSite, u"v1"_s}));
}

TEST_F(AcoesEmMassaNaCaixa, ALongPressOnAWebsiteChatTogglesItAndAShortOneOpens) {
    carregarCom(Json::array({contaSite()}));
    site(u"v1"_s);
    site(u"v2"_s);
    MensagensPage& p = abrirPagina();
    auto* lista = p.findChild<QListView*>(u"mensagens-lista"_s);
    // Computed at each use because rows may move. `visualRect` is in viewport coordinates, and the
    // viewport is also where an item view receives its mouse events.
    const auto centro = [&](const QString& id) {
        return lista->visualRect(p.modelo().index(linhaDe(id))).center();
    };
    QTest::mousePress(lista->viewport(), Qt::LeftButton, {}, centro(u"v1"_s));
    // Stops 100 ms short of the threshold on the test clock, so the press is still a tap when it
    // is released.
    avancar(MensagensPage::kPressaoLongaMs - 100, 100);
    QTest::mouseRelease(lista->viewport(), Qt::LeftButton, {}, centro(u"v1"_s));
    girar(30);
    EXPECT_FALSE(p.selecao().ativa()) << "released too soon: a tap";
    EXPECT_EQ(p.aberta(), (std::pair{kSite, u"v1"_s}));

    QTest::mousePress(lista->viewport(), Qt::LeftButton, {}, centro(u"v2"_s));
    avancar(MensagensPage::kPressaoLongaMs, 100);
    EXPECT_EQ(selecionadas(), QStringList{u"v2"_s}) << "held: selected while still pressed";
    QTest::mouseRelease(lista->viewport(), Qt::LeftButton, {}, centro(u"v2"_s));
    girar(30);
    EXPECT_EQ(selecionadas(), QStringList{u"v2"_s}) << "its release is no tap that toggles it back";
    // The chat opened by the short press is still the open one: a long press selects without
    // opening.
    EXPECT_EQ(p.aberta(), (std::pair{kSite, u"v1"_s}));
    QTest::mousePress(lista->viewport(), Qt::LeftButton, {}, centro(u"v2"_s));
    avancar(MensagensPage::kPressaoLongaMs, 100);
    QTest::mouseRelease(lista->viewport(), Qt::LeftButton, {}, centro(u"v2"_s));
    girar(30);
    EXPECT_FALSE(p.selecao().ativa()) << "a second long press toggles it off";
}
