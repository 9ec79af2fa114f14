/*
 * Checks the context meter from its rules up to the widgets on screen. The first tests call plain
 * functions that choose the label, icon, colour, texts and bar widths, with no state behind them.
 * The fixture tests then store a provider, a conversation and its messages, open them in the
 * central state and mount the meter in a window. The meter turns that state into a set of values,
 * and the panel is built from those values alone, so a test can also build a panel by hand. After
 * a change of provider, theme or messages the tests call atualizar() on the meter, while an open
 * panel follows new messages by itself.
 */
#include "core/app_state/servicos.h"
#include "ui/chat/medidor_da_conversa.h"

#include "apoio/captura.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/texto/formatos.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace medidor_da_conversa;
using namespace Qt::StringLiterals;

namespace {

// The order of the rules shows in the rows: an API provider wins even with an unknown window, then
// come summarising and automatic, then the dash for a window of 0, and last the percentage. Where
// space is narrow, "automático" and "resumindo" lose their text, but "API" and the percentage keep
// theirs.
TEST(AparenciaDoMedidor, LabelIconAndColourFollowTheFirstMatchingRule) {
    // The two rows around 85% pin both rounding and colour: 0.846 rounds to 85% and turns amber,
    // 0.844 rounds to 84% and stays dim. The API rows follow the same colours, amber at 0.9 and
    // dim at 0.1, though their label shows no number.
    const struct {
        bool viaApi, automatico, resumindo;
        double fracao;
        qint64 janela;
        bool estreito;
        const char16_t* icone;
        const char16_t* rotulo;
        bool visivel;
        CorDoRotulo cor;
    } casos[] = {
        {true, false, false, 0.9, 1000, false, u"chave", u"API", true, CorDoRotulo::ambar},
        {true, false, false, 0.1, 0, true, u"chave", u"API", true, CorDoRotulo::apagada},
        {false, false, true, 0.5, 1000, false, u"interrogacao", u"resumindo", true, CorDoRotulo::primaria},
        {false, true, false, 0.5, 1000, false, u"arvore", u"automático", true, CorDoRotulo::primaria},
        {false, true, false, 0.5, 1000, true, u"arvore", u"automático", false, CorDoRotulo::primaria},
        {false, false, true, 0.5, 1000, true, u"interrogacao", u"resumindo", false, CorDoRotulo::primaria},
        {false, false, false, 0.0, 0, false, u"interrogacao", u"—", true, CorDoRotulo::apagada},
        {false, false, false, 0.846, 1000, false, u"interrogacao", u"85%", true, CorDoRotulo::ambar},
        {false, false, false, 0.844, 1000, false, u"interrogacao", u"84%", true, CorDoRotulo::apagada},
        {false, false, false, 1.0, 1000, true, u"interrogacao", u"100%", true, CorDoRotulo::ambar},
    };
    for (const auto& c : casos) {
        const AparenciaDoMedidor a =
            aparencia(c.viaApi, c.automatico, c.resumindo, c.fracao, c.janela, c.estreito);
        // The rows have no names, so the expected label is printed with a failure to tell which
        // case broke.
        EXPECT_EQ(a.icone, QString::fromUtf16(c.icone)) << QString::fromUtf16(c.rotulo).toStdString();
        EXPECT_EQ(a.rotulo, QString::fromUtf16(c.rotulo));
        EXPECT_EQ(a.rotuloVisivel, c.visivel) << QString::fromUtf16(c.rotulo).toStdString();
        EXPECT_EQ(a.cor, c.cor) << QString::fromUtf16(c.rotulo).toStdString();
    }
}

TEST(PainelJanelaContextoTextos, HeaderNoteAndShares) {
    // A whole of zero gives 0.0% instead of a division by zero.
    EXPECT_EQ(percentual(5, 0), u"0.0%"_s);
    EXPECT_EQ(percentual(1, 3), u"33.3%"_s);
    EXPECT_EQ(percentual(3, 3), u"100.0%"_s);

    // One object gathers flags through the test and none is cleared, so each check also shows that
    // the newest flag outranks those set before it.
    ValoresDoPainel v;
    v.total = 12'595;
    v.janela = 200'000;
    v.fracao = 12'595.0 / 200'000.0;
    v.janelaConhecida = true;
    // The thousands here are steps of 1,024: 12,595 / 1,024 is 12.3 and 200,000 / 1,024 is 195.3.
    // The share is 6.3%, rounded to a whole 6%.
    EXPECT_EQ(cabecalho(v), u"12.3k / 195.3k (6%)"_s);
    EXPECT_EQ(nota(v), u"Estimativa local atualizada durante a conversa."_s);
    // A real total changes only the note, since the split between the parts is still an estimate.
    v.totalReal = true;
    EXPECT_EQ(nota(v), u"Total real do provedor; divisão estimada pelo Lumora."_s);
    v.resumindo = true;
    EXPECT_EQ(nota(v), u"Resumindo agora..."_s);
    v.automatico = true;
    EXPECT_EQ(cabecalho(v), u"automático"_s);
    v.viaApi = true; // the key's provider wins even over a known window
    EXPECT_EQ(cabecalho(v), u"Via API"_s);
    EXPECT_TRUE(nota(v).startsWith(u"O contexto, o consumo e a cobrança"_s));

    // The official client and a model without a known window share the header "Não informado";
    // only the note tells them apart, as the default values in the last check show.
    ValoresDoPainel oficial;
    oficial.clienteOficial = true;
    EXPECT_EQ(cabecalho(oficial), u"Não informado"_s);
    EXPECT_EQ(nota(oficial), u"O cliente oficial da sua assinatura administra o contexto."_s);
    EXPECT_EQ(nota(ValoresDoPainel{}), u"Este modelo/API não informou uma janela de contexto."_s);
}

// Arguments are the window length, the bar's width and three parts. A window of 0 gives three zero
// widths rather than a division by zero.
TEST(BarraContexto, EachPartIsClampedAloneAndAnUnknownLengthDrawsNothing) {
    EXPECT_EQ(largurasDaBarra(0, 200, 10, 10, 10), (QList<double>{0, 0, 0}));
    // Each part is its share of the window times the width: 500 / 1000 × 200 is 100, 250 gives 50
    // and 100 gives 20. A part of 2,000 would be cut to the full 200.
    EXPECT_EQ(largurasDaBarra(1000, 200, 500, 250, 100), (QList<double>{100, 50, 20}));
    // Each part alone fits, together they pass the end: the painter cuts the excess.
    EXPECT_EQ(largurasDaBarra(1000, 200, 900, 900, 2000), (QList<double>{180, 180, 200}));
    // A negative part is raised to zero, so no width can come out below it.
    EXPECT_EQ(largurasDaBarra(1000, 200, -5, 0, 0), (QList<double>{0, 0, 0}));
}

// The meter and its panel over the real central state, store and database.
class MedidorNaConversa : public EstadoTeste {
protected:
    // The store is opened after the base set-up and before any test body, because the helpers
    // below write to the services straight away.
    void SetUp() override {
        EstadoTeste::SetUp();
        abrirStore();
        tema::aplicar(tema::Modo::claro, 1.0);
    }
    void TearDown() override {
        // The window and the meter in it go first, and pending events get a turn, so the widget is
        // gone before the state it reads is taken down.
        janela.reset();
        girar();
        EstadoTeste::TearDown();
    }
    // builtin is what makes this the house's provider; a profile without it is shown as "API" in a
    // test below. With no value, modelInfo gets no window, which is the unknown case.
    static ProviderProfile daCasa(std::optional<qint64> janelaDoModelo) {
        ProviderProfile p = perfil(u"casa"_s);
        p.builtin = true;
        // The window is filed under the model's name, so it counts only for a conversation that
        // uses modelo-a.
        if (janelaDoModelo) p.modelInfo = Json{{"modelo-a", Json{{"context_window", *janelaDoModelo}}}};
        return p;
    }
    // Goes from the provider to the conversation, then its messages, and opens it last, so the
    // state never points at something not yet stored. It leaves this provider as the only one.
    Conversation abrirCom(const ProviderProfile& p, const QList<QString>& textos) {
        estado().provedores().definirProvedores({p});
        Conversation c = conversa(u"c1"_s, p.id);
        aguardar(servicos::db().upsertConversation(c));
        // Messages get the times 1000, 1001 and so on, which keeps them in the order given. Tests
        // that add a later one use 5000 to land after them.
        qint64 em = 1000;
        for (const QString& t : textos) {
            Message m = usuario(c.id, t, em++);
            aguardar(servicos::db().upsertMessage(m));
        }
        estado().conversaAberta().mudarAtual(c);
        // The open list is what the database returns, not the objects built above, so the meter
        // measures messages that went through storage.
        estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
        return c;
    }
    // Tests call this after abrirCom, so the meter starts with a conversation already open. The
    // window owns the meter, and a second call would replace the window and delete the first meter
    // with it.
    MedidorDaConversa* montar() {
        janela = std::make_unique<QWidget>();
        janela->resize(700, 700);
        auto* col = new QVBoxLayout(janela.get());
        col->addStretch();
        auto* m = new MedidorDaConversa();
        col->addWidget(m, 0, Qt::AlignLeft);
        janela->show();
        girar();
        return m;
    }
    static QString textoDe(QWidget* raiz, const QString& nome) {
        auto* l = raiz->findChild<QLabel*>(nome);
        return l ? l->text() : u"<none>"_s;
    }
    std::unique_ptr<QWidget> janela;
};

TEST_F(MedidorNaConversa, HouseProviderWithKnownWindowCountsTheStoredMessages) {
    // 3,400 characters of prompt: about a thousand tokens of a 10,000-token window.
    abrirCom(daCasa(10'000), {QString(1700, u'a'), QString(1700, u'b')});
    MedidorDaConversa* m = montar();
    ASSERT_TRUE(m->isVisible());
    const ValoresDoPainel v = m->valores();
    EXPECT_EQ(v.mensagensNoContexto, 2);
    EXPECT_EQ(v.janela, 10'000);
    EXPECT_TRUE(v.janelaConhecida);
    EXPECT_FALSE(v.viaApi);
    // A lower bound, because the count is an estimate: 3,400 characters pass 900 tokens as long as
    // a token is taken as fewer than about 3.7 characters.
    EXPECT_GT(v.tokensMensagens, 900);
    EXPECT_EQ(m->text(), QString::number(std::lround(v.fracao * 100)) + u'%');
    EXPECT_EQ(m->aparenciaAtual().icone, u"interrogacao"_s);

    // The panel takes the values read above, so its texts can be compared with v without a change
    // in between.
    PainelJanelaContexto painel(v);
    // 9.8k is the window in steps of 1,024: 10,000 / 1,024 is 9.77. The total is formatted with
    // the same function the app uses, as its exact figure depends on the estimate.
    EXPECT_EQ(textoDe(&painel, u"cabecalho-contexto"_s), formatos::tokensCompactos(v.total) + u" / 9.8k ("_s +
                                                             QString::number(std::lround(v.fracao * 100)) +
                                                             u"%)"_s);
    ASSERT_TRUE(painel.findChild<QWidget*>(u"componente-livre"_s));
    // Each line of the panel names its share label "percentual", so the search first narrows to
    // the free-space line; from the panel itself it could find another line's label.
    EXPECT_EQ(painel.findChild<QWidget*>(u"componente-livre"_s)->findChild<QLabel*>(u"percentual"_s)->text(),
              percentual(v.tokensLivres, 10'000));
    // The summary list tells the automatic limit of the provider.
    auto* resumo = painel.findChild<SanfonaRecursoContexto*>(u"sanfona-resumo"_s);
    ASSERT_TRUE(resumo);
    // The lists start closed, and alternar() flips them.
    EXPECT_FALSE(resumo->aberta());
    resumo->alternar();
    EXPECT_TRUE(resumo->aberta());
    const QString linhas = resumo->findChild<QLabel*>(u"linhas"_s)->text();
    EXPECT_TRUE(linhas.contains(u"Mensagens no contexto · 2"_s)) << linhas.toStdString();
    // The expected limit is asked of a profile with a window of 0, so this check holds only while
    // the limit does not depend on the window.
    EXPECT_TRUE(linhas.contains(u"Limite automático · "_s + QString::number(daCasa(0).limiteDeResumo()) +
                                u" tokens"_s))
        << linhas.toStdString();
}

// Told the open conversation's own messages, the meter keeps no copy of them (a change to
// them is then made in place, not by copying every message) and measures them as they are.
TEST_F(MedidorNaConversa, TheOpenConversationsMessagesAreNotHeld) {
    const Conversation c = abrirCom(daCasa(10'000), {QString(1700, u'a')});
    MedidorDaConversa* m = montar();
    ConversaAberta& aberta = estado().conversaAberta();
    // The read that filled them shares them with the database's kept history.
    aberta.mudarMensagens([](QList<Message>& l) { l.detach(); });
    // isDetached() is true only while nobody else shares the list's data. This first check makes
    // sure of that, so a later false can only come from a copy the meter kept.
    ASSERT_TRUE(aberta.mensagens().isDetached());
    // The open conversation can be named in two ways, by no conversation at all or by its own
    // record, and neither may make the meter keep the list.
    for (const std::optional<Conversation>& qual :
         {std::optional<Conversation>(), std::optional<Conversation>(c)}) {
        m->definir(qual, aberta.mensagens());
        EXPECT_TRUE(aberta.mensagens().isDetached()) << (qual ? "named" : "the open one");
    }
    const qint64 antes = m->valores().tokensMensagens;
    aberta.mudarMensagens([&](QList<Message>& l) { l << usuario(c.id, QString(1700, u'b'), 5000); });
    // The new message is not handed over through definir(); atualizar() alone finds it, which
    // shows that the meter reads the open list itself.
    m->atualizar();
    EXPECT_EQ(m->valores().mensagensNoContexto, 2);
    EXPECT_GT(m->valores().tokensMensagens, antes);
    // Another conversation's messages are its own, and are kept.
    const QList<Message> outras{usuario(u"c2"_s, QString(340, u'c'), 1)};
    m->definir(conversa(u"c2"_s, u"casa"_s), outras);
    // One message and not two: the meter now measures the list it was given for c2, although c1 is
    // still open.
    EXPECT_EQ(m->valores().mensagensNoContexto, 1);
}

TEST_F(MedidorNaConversa, UnknownWindowApiKeyAndOfficialClientEachTellTheirOwnStory) {
    abrirCom(daCasa(std::nullopt), {u"oi"_s});
    MedidorDaConversa* m = montar();
    // The provider is there but gives no window, so the pill stays and shows a dash in place of a
    // percentage.
    EXPECT_EQ(m->text(), u"—"_s);
    {
        PainelJanelaContexto p(m->valores());
        EXPECT_EQ(textoDe(&p, u"cabecalho-contexto"_s), u"Não informado"_s);
        EXPECT_EQ(textoDe(&p, u"nota-contexto"_s), u"Este modelo/API não informou uma janela de contexto."_s);
        // Without a window there is nothing to subtract the used tokens from, so the free-space
        // line is left out.
        EXPECT_FALSE(p.findChild<QWidget*>(u"componente-livre"_s));
    }

    // A provider of one's own key, even with a window known.
    ProviderProfile chave = perfil(u"chave"_s);
    // The 50,000-token window is there on purpose: with it known, "API" can only come from the
    // kind of provider.
    chave.modelInfo = Json{{"modelo-a", Json{{"context_window", 50'000}}}};
    estado().provedores().definirProvedores({chave});
    // The new list no longer holds the earlier provider, so the conversation has to be pointed at
    // the new one; otherwise it would name a provider that does not exist. The edit is addressed
    // to the current conversation's id.
    estado().conversaAberta().editarAtual(estado().conversaAberta().atual()->id,
                                          [&](Conversation& aberta) { aberta.providerId = chave.id; });
    m->atualizar();
    EXPECT_EQ(m->text(), u"API"_s);
    EXPECT_EQ(m->aparenciaAtual().icone, u"chave"_s);
    {
        PainelJanelaContexto p(m->valores());
        EXPECT_EQ(textoDe(&p, u"cabecalho-contexto"_s), u"Via API"_s);
        EXPECT_TRUE(textoDe(&p, u"nota-contexto"_s).startsWith(u"O contexto, o consumo"_s));
    }

    ProviderProfile oficial = perfil(u"oficial"_s);
    // The access kind changes the panel only: the pill still reads "API", but header and note now
    // speak of the official client.
    oficial.access = ProviderAccess::contaOficial;
    estado().provedores().definirProvedores({oficial});
    estado().conversaAberta().editarAtual(estado().conversaAberta().atual()->id,
                                          [&](Conversation& aberta) { aberta.providerId = oficial.id; });
    m->atualizar();
    EXPECT_EQ(m->text(), u"API"_s);
    {
        PainelJanelaContexto p(m->valores());
        EXPECT_EQ(textoDe(&p, u"cabecalho-contexto"_s), u"Não informado"_s);
        EXPECT_EQ(textoDe(&p, u"nota-contexto"_s),
                  u"O cliente oficial da sua assinatura administra o contexto."_s);
    }

    // No provider at all: no meter.
    estado().provedores().definirProvedores({});
    m->atualizar();
    EXPECT_FALSE(m->isVisible());
}

TEST_F(MedidorNaConversa, AZeroTotalShowsZeroPercentOnEveryLine) {
    ValoresDoPainel v;
    v.tokensSistema = 0;
    v.tokensResumo = 0;
    // The window counts as known although it is 0, so the free-space line is still built and its
    // share is 0 of 0.
    v.janelaConhecida = true;
    v.janela = 0;
    PainelJanelaContexto p(v);
    // Collects the share labels of all lines at once. Zero tokens for the system and the summary
    // give no lines, which leaves two.
    const auto linhas = p.findChildren<QLabel*>(u"percentual"_s);
    ASSERT_EQ(linhas.size(), 2); // messages and free space
    for (QLabel* l : linhas)
        EXPECT_EQ(l->text(), u"0.0%"_s);
}

TEST_F(MedidorNaConversa, ThePanelOpensBelowThePillAndFollowsTheState) {
    abrirCom(daCasa(200'000), {QString(4000, u'x')});
    Message resumo = usuario(u"c1"_s, u"resumo anterior"_s, 10);
    // The role is what makes this message a summary and gives the panel its own line for it. It is
    // put first in the open list only and is not stored.
    resumo.role = u"summary"_s;
    estado().conversaAberta().mudarMensagens([&](QList<Message>& l) { l.prepend(resumo); });
    MedidorDaConversa* m = montar();
    m->detalheParaTeste();
    girar();
    // The dropdown is looked up through the window, so the test does not need a pointer from the
    // meter.
    largura::Dropdown* d = largura::dropdownAberto(janela.get());
    ASSERT_TRUE(d);
    auto* painel = d->findChild<PainelJanelaContexto*>();
    ASSERT_TRUE(painel);
    EXPECT_TRUE(painel->findChild<QWidget*>(u"componente-resumo"_s));
    // Opened so that the rebuild further down has a state to lose: a new panel starts with its
    // lists closed.
    painel->findChild<SanfonaRecursoContexto*>(u"sanfona-arquivos"_s)->alternar();
    girar();
    apoio::salvarCaptura(d->moldura(), u"painel_contexto_claro"_s);

    // A new message: the open panel is built again, the open list stays open.
    Message nova = usuario(u"c1"_s, QString(8000, u'y'), 5000);
    // 8,000 more characters are plenty to move the header, which shows the total to a tenth of
    // 1,024 tokens.
    const QString antes = textoDe(d, u"cabecalho-contexto"_s);
    estado().conversaAberta().mudarMensagens([&](QList<Message>& l) { l.append(nova); });
    // No atualizar() here: one turn of the event loop is enough for the open panel to follow the
    // changed list.
    girar();
    EXPECT_NE(textoDe(d, u"cabecalho-contexto"_s), antes);
    // Searched again from the dropdown, because the rebuild may have deleted the panel and lists
    // found before.
    auto* arquivos = d->findChild<SanfonaRecursoContexto*>(u"sanfona-arquivos"_s);
    ASSERT_TRUE(arquivos);
    EXPECT_TRUE(arquivos->aberta());
    EXPECT_EQ(arquivos->findChild<QLabel*>(u"linhas"_s)->text(), u"Nenhum arquivo anexado neste chat."_s);

    d->fechar();
    girar();
    // Opened again under the dark theme.
    tema::aplicar(tema::Modo::escuro, 1.0);
    // The pill takes the colours of the new theme when it is told to update, so this comes before
    // the dark captures.
    m->atualizar();
    m->detalheParaTeste();
    girar();
    // The earlier pointer belongs to the dropdown that was closed, so the new one is fetched
    // before it is used.
    d = largura::dropdownAberto(janela.get());
    ASSERT_TRUE(d);
    apoio::salvarCaptura(d->moldura(), u"painel_contexto_escuro"_s);
    apoio::salvarCaptura(m, u"medidor_contexto_escuro"_s);
    d->fechar();
    girar();
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace

namespace {

// Counts the style changes a widget is told of.
class ContadorDeEstilo : public QObject {
public:
    int mudancas = 0;
    // Returning false lets every event go on to the widget, so counting does not change what it
    // does. Qt sends StyleChange when a style sheet is set, even one equal to the last.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::StyleChange) ++mudancas;
        return false;
    }
};

} // namespace

// The pill is told again on every change of the conversation; it takes a new style only when
// its look changed (here the theme), not for a conversation read again.
TEST_F(MedidorNaConversa, ThePillTakesANewStyleOnlyWhenItsLookChanged) {
    const Conversation c = abrirCom(daCasa(10'000), {QString(1700, u'a'), QString(1700, u'b')});
    MedidorDaConversa* m = montar();
    ContadorDeEstilo contador;
    // Installed after the meter is mounted, so the style it takes while being built is not
    // counted. The counter dies before the meter does, which is fine: Qt drops a destroyed filter
    // from the widget's list.
    m->installEventFilter(&contador);
    const QString folha = m->styleSheet();
    const QString rotulo = m->text();
    for (int i = 0; i < 3; ++i) {
        // Each pass puts in a fresh list with the same messages, so the meter is told of a change
        // that leaves its look as it was.
        estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
        m->atualizar();
    }
    EXPECT_EQ(contador.mudancas, 0);
    EXPECT_EQ(m->styleSheet(), folha);
    EXPECT_EQ(m->text(), rotulo);

    tema::aplicar(tema::Modo::escuro, 1.0);
    girar();
    contador.mudancas = 0;
    // The sheet is compared only after this call, since the new theme reaches the pill through
    // atualizar().
    m->atualizar();
    const QString escura = m->styleSheet();
    EXPECT_NE(escura, folha);
    m->atualizar();
    // A second update under the same theme yields the same text, so the sheet does not grow or
    // drift with repeated calls.
    EXPECT_EQ(m->styleSheet(), escura);
    tema::aplicar(tema::Modo::claro, 1.0);
    girar();
    m->atualizar();
    // Back in the light theme the sheet equals the first one to the letter: it depends on the look
    // alone and keeps no trace of the dark one.
    EXPECT_EQ(m->styleSheet(), folha);
}
