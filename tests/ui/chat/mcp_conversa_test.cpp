/*
 * Drives the MCP picker of a conversation, its short label and its pill against the app's real
 * services: servers go into the registry, and the tests then read the widgets by object name. The
 * fixture gives each test a shown window with an anchor button, and the pickers it builds belong
 * to that window. Selection changes finish asynchronously, so a test waits on the returned task
 * with aguardar or polls a condition with ate before it asserts. The later tests run a small
 * Python server over standard streams, so python3 must be on the path. Tests that change the
 * language or theme put them back before they end.
 */
#include "ui/chat/mcp_conversa.h"

#include "apoio/captura.h"
#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"
#include "core/app_state/servicos.h"
#include "core/mcp/estado_mcp.h"
#include "core/texto/idioma.h"
#include "apoio/movimento_de_teste.h"
#include "plataforma/movimento_reduzido.h"
#include "ui/base/aviso_no_topo.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// A real MCP server on standard streams: it greets, then lists two tools, or answers the
// listing with an error.
constexpr char kServidorStdio[] = R"(import json, sys
falhar = len(sys.argv) > 1 and sys.argv[1] == "falhar"
for linha in sys.stdin:
    m = json.loads(linha)
    if "id" not in m:
        continue
    if m["method"] == "initialize":
        r = {"protocolVersion": "2025-03-26", "capabilities": {}, "serverInfo": {"name": "t"}}
        print(json.dumps({"jsonrpc": "2.0", "id": m["id"], "result": r}), flush=True)
    elif falhar:
        msg = sys.argv[2] if len(sys.argv) > 2 else "boom"
        print(json.dumps({"jsonrpc": "2.0", "id": m["id"], "error": {"code": -1, "message": msg}}), flush=True)
    else:
        ts = [{"name": "ler", "inputSchema": {"type": "object"}}, {"name": "gravar", "inputSchema": {"type": "object"}}]
        if len(sys.argv) > 1 and sys.argv[1] == "um":
            ts = ts[:1]
        print(json.dumps({"jsonrpc": "2.0", "id": m["id"], "result": {"tools": ts}}), flush=True)
)";

// The slug also ends the address, so servers with different slugs get different addresses. Tests
// that need a local process clear url on the returned copy and fill in comando instead.
ServidorMcp servidor(const QString& nome, const QString& slug) {
    ServidorMcp s;
    s.nome = nome;
    // Row widgets carry this slug at the end of their object names (drive gives
    // mcp-conversa-drive), so the lookups in the tests depend on it.
    s.slugGravado = slug;
    s.url = u"https://mcp.example.test/"_s + slug;
    return s;
}

// Pickers are made on demand rather than in SetUp, because servers, categories and the open
// conversation have to be in place first. A picker lives until TearDown resets the window, so a
// test may keep the raw pointer.
class SeletorDeMcp : public TurnoDoDono {
protected:
    void SetUp() override {
        TurnoDoDono::SetUp();
        // The theme is fixed before any widget is built, so each test starts from the light look
        // at scale 1.0 whatever ran before it.
        tema::aplicar(tema::Modo::claro, 1.0);
        janela = std::make_unique<QWidget>();
        janela->resize(820, 620);
        auto* coluna = new QVBoxLayout(janela.get());
        // The stretch takes the free height above the button and pushes the anchor to the bottom
        // left of the window.
        coluna->addStretch();
        ancora = new QPushButton(u"MCP"_s);
        coluna->addWidget(ancora, 0, Qt::AlignLeft);
        janela->show();
        girar();
    }
    // Order matters: notices are hidden while the window still exists, then the window goes with
    // its pickers, then pending events get a turn, and only after that does the base fixture take
    // down the state the widgets were using.
    void TearDown() override {
        AvisoNoTopo::esconderAvisos();
        janela.reset();
        girar();
        TurnoDoDono::TearDown();
    }
    // Without arguments the picker gets no conversation, which the selection calls in these tests
    // also express as std::nullopt. The window is its parent, so callers need not delete it.
    SeletorMcp* seletor(std::optional<Conversation> c = std::nullopt, bool modo = false) {
        auto* s = new SeletorMcp(ancora, std::move(c), modo, estado().ajustes(), estado().conversaAberta(), estado().sincronia(), janela.get());
        s->resize(390, 420);
        s->show();
        girar();
        return s;
    }
    // A label that is not there reads as an empty string, so a comparison with real text fails as
    // an ordinary expectation instead of dereferencing null.
    static QString texto(QWidget* w, const QString& nome) {
        auto* l = w->findChild<QLabel*>(nome);
        return l ? l->text() : QString();
    }
    static bool temTexto(QWidget* w, const QString& t) {
        // Only an exact match counts. isVisibleTo(w) asks whether the label would show if w were
        // shown, so a label hidden inside w is passed over even though its text matches.
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->text() == t && l->isVisibleTo(w)) return true;
        return false;
    }
    // The setter takes the whole map, so the stored one is read first and one entry is added.
    // Writing a map with just this slug would drop the other categories.
    static void categorizar(const QString& slug, const QString& categoria) {
        MapaDeTextos m = servicos::store().categoriasMcp();
        m.insert(slug, categoria);
        aguardar(servicos::store().setCategoriasMcp(m));
    }

    std::unique_ptr<QWidget> janela;
    // Not owned through this pointer: the layout hands the button to the window, which deletes it
    // in TearDown.
    QPushButton* ancora = nullptr;
};

// With an empty registry the count still reads 0/0, the all-button is missing, and the label is an
// empty string rather than a count of zero.
TEST_F(SeletorDeMcp, NoServersShowsTheNoticeAndACountOfNone) {
    SeletorMcp* s = seletor();
    EXPECT_EQ(texto(s, u"mcp-conversa-contagem"_s), u"0/0"_s);
    EXPECT_TRUE(s->findChild<QWidget*>(u"mcp-conversa-vazia"_s));
    EXPECT_TRUE(
        temTexto(s, u"Nenhum MCP externo foi configurado. Adicione um em Ajustes > Habilidades > MCP."_s));
    EXPECT_FALSE(s->findChild<QPushButton*>(u"mcp-conversa-todos"_s));
    EXPECT_EQ(mcp_conversa::rotuloMcpDaConversa(estado().ajustes(), std::nullopt), QString());
}

// Two ordinary servers are registered, so the missing list and all-button come from the
// conversation's zu flag and not from an empty registry.
TEST_F(SeletorDeMcp, ZuModeShowsOnlyTheZuNotice) {
    servicos::mcp().registrar(servidor(u"Drive"_s, u"drive"_s));
    servicos::mcp().registrar(servidor(u"Agenda"_s, u"agenda"_s));
    Conversation c = conversa(u"c1"_s);
    c.zu = true;
    SeletorMcp* s = seletor(c);
    EXPECT_TRUE(s->findChild<QWidget*>(u"mcp-conversa-aviso-zu"_s));
    EXPECT_FALSE(s->findChild<QWidget*>(u"mcp-conversa-lista"_s));
    EXPECT_FALSE(s->findChild<QPushButton*>(u"mcp-conversa-todos"_s));
    EXPECT_FALSE(s->findChild<QWidget*>(u"mcp-conversa-cadeado"_s));
    // The reason is an optional; comparing it with a filled one makes an absent reason fail as
    // well as a different text.
    EXPECT_EQ(mcp_conversa::motivoBloqueioParaTeste(estado().ajustes(), servidor(u"Drive"_s, u"drive"_s), c),
              std::optional<QString>(u"A ZU usa somente as ferramentas próprias dela."_s));
}

TEST_F(SeletorDeMcp, SwitchingServersOnAndOffAndTheLabelOfActiveOnes) {
    servicos::mcp().registrar(servidor(u"Drive"_s, u"drive"_s));
    servicos::mcp().registrar(servidor(u"Agenda"_s, u"agenda"_s));
    ServidorMcp desligado = servidor(u"Velho"_s, u"velho"_s);
    // ligado is the server's own switch in the registry, apart from what a conversation selects.
    // The row is still listed, but its switch is disabled.
    desligado.ligado = false;
    servicos::mcp().registrar(desligado);
    SeletorMcp* s = seletor();
    auto* todos = s->findChild<QPushButton*>(u"mcp-conversa-todos"_s);
    ASSERT_TRUE(todos);
    EXPECT_EQ(todos->text(), u"Ligar todos"_s);
    // A blocked server that is off cannot be switched on from its row.
    EXPECT_FALSE(s->findChild<Interruptor*>(u"mcp-conversa-velho"_s)->isEnabled());
    EXPECT_TRUE(texto(s, u"mcp-conversa-subtitulo-velho"_s).contains(u"Ative este servidor em Ajustes"_s));

    todos->click();
    // The click only starts the work and returns nothing to wait on, so the picker's own busy flag
    // tells when the change is done.
    ate([&] { return !s->ocupado(); });
    EXPECT_EQ(estado().ajustes().mcpsSelecionadosDe(std::nullopt), (QSet<QString>{u"drive"_s, u"agenda"_s}));
    // The label has three forms in these tests: empty with no server on, the server's name with
    // one ("MCP · Agenda"), and a count with two ("MCP · 2 ativos").
    EXPECT_EQ(mcp_conversa::rotuloMcpDaConversa(estado().ajustes(), std::nullopt), u"MCP · 2 ativos"_s);
    // Selected over listed: Drive and Agenda are on, and Velho counts in the 3 although it cannot
    // be switched on here.
    EXPECT_EQ(texto(s, u"mcp-conversa-contagem"_s), u"2/3"_s);
    EXPECT_EQ(s->findChild<QPushButton*>(u"mcp-conversa-todos"_s)->text(), u"Desligar todos"_s);

    s->findChild<Interruptor*>(u"mcp-conversa-drive"_s)->click();
    ate([] { return AppState::instance().ajustes().mcpsSelecionadosDe(std::nullopt).size() == 1; });
    EXPECT_EQ(mcp_conversa::rotuloMcpDaConversa(estado().ajustes(), std::nullopt), u"MCP · Agenda"_s);
    // The list is drawn again once the change is accepted, which may come after the setting
    // reads the new selection.
    ate([&] {
        // Searched anew on each poll and checked for null, so the wait never touches a switch that
        // a redraw has removed.
        auto* drive = s->findChild<Interruptor*>(u"mcp-conversa-drive"_s);
        return drive && !drive->isChecked();
    });
    // A single candidate gets no all-button.
    EXPECT_FALSE(s->findChild<QPushButton*>(u"mcp-conversa-todos"_s));
}

TEST_F(SeletorDeMcp, AllOnLeavesExclusiveServersToTheirOwnSwitch) {
    servicos::mcp().registrar(servidor(u"Drive"_s, u"drive"_s));
    servicos::mcp().registrar(servidor(u"Agenda"_s, u"agenda"_s));
    ServidorMcp so = servidor(u"Cofre"_s, u"cofre"_s);
    // An exclusive server is left out of the bulk list: three are registered and listaDeTodos()
    // holds two. Were it included, switching it on would clash with the others in the same pass.
    so.exclusivo = true;
    servicos::mcp().registrar(so);
    SeletorMcp* s = seletor();
    const SeletorMcp::ListaDeTodos lista = s->listaDeTodos();
    // ligar tells which way the button would go; with nothing selected it is to switch on.
    ASSERT_TRUE(lista.ligar);
    ASSERT_EQ(lista.servidores.size(), 2);
    // Calling alternarTodos() directly gives a task to await, so there is no need to poll
    // ocupado() as after a click.
    aguardar(s->alternarTodos());
    // Everything the button switched on stays on.
    EXPECT_EQ(estado().ajustes().mcpsSelecionadosDe(std::nullopt), (QSet<QString>{u"drive"_s, u"agenda"_s}));
    EXPECT_TRUE(texto(s, u"mcp-conversa-subtitulo-cofre"_s).contains(u"Uso exclusivo"_s));
}

TEST_F(SeletorDeMcp, APinnedSystemServerLocksItsRowAndOffersNewConversationsForOthers) {
    servicos::mcp().registrar(servidor(u"Banco"_s, u"banco"_s));
    servicos::mcp().registrar(servidor(u"Loja"_s, u"loja"_s));
    servicos::mcp().registrar(servidor(u"Relógio"_s, u"relogio"_s));
    // This category is what sets Relógio apart. Banco and Loja get none and are treated as system
    // servers, so the pin on Banco takes Loja's switch away but leaves Relógio's.
    categorizar(u"relogio"_s, u"utilidade"_s);
    Conversation c = nova(u"c1"_s);
    aguardar(servicos::db().upsertConversation(c));
    // The picker is opened below with std::nullopt, meaning the open conversation, so c1 must be
    // the current one for its selection and pin to apply.
    estado().conversaAberta().mudarAtual(c);
    aguardar(servicos::store().setMcpsPorConversa({{u"c1"_s, {u"banco"_s}}}));
    // Selection and pin are two separate maps keyed by conversation id. Banco goes into both: it
    // is switched on in c1 and also fixed there.
    aguardar(servicos::store().setMcpsCravados({{u"c1"_s, {u"banco"_s}}}));
    // Captured as it rests: a grab of the frame while its entrance still fades comes out black.
    servicos::movimentoReduzido().definir(true);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // The task ends when the dropdown closes. It is kept in a variable and awaited only after
        // fechar(); awaiting it here would wait on a dropdown that nobody closes.
        auto aberto = mcp_conversa::abrirSeletorMcpDaConversa(ancora, std::nullopt, ServicosDoChat{});
        girar();
        largura::Dropdown* d = largura::dropdownAberto(janela.get());
        ASSERT_TRUE(d);
        auto* s = d->findChild<SeletorMcp*>();
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->findChild<QLabel*>(u"mcp-conversa-fixo-banco"_s));
        EXPECT_TRUE(s->findChild<QWidget*>(u"mcp-conversa-cadeado"_s));
        EXPECT_TRUE(s->findChild<QPushButton*>(u"mcp-nova-conversa-loja"_s));
        EXPECT_FALSE(s->findChild<Interruptor*>(u"mcp-conversa-loja"_s));
        // A utility server keeps its switch.
        EXPECT_TRUE(s->findChild<Interruptor*>(u"mcp-conversa-relogio"_s));
        EXPECT_TRUE(s->findChild<QPushButton*>(u"mcp-conversa-trocar"_s));
        apoio::salvarCaptura(janela.get(), escuro ? u"mcp_conversa_escuro"_s : u"mcp_conversa_claro"_s);
        d->fechar();
        aguardar(std::move(aberto));
    }
    apoio::refazerMovimentoReduzido();
    tema::aplicar(tema::Modo::claro, 1.0);
    // Opening and closing the picker twice changed nothing: the pin is still on the open
    // conversation.
    EXPECT_TRUE(estado().ajustes().mcpCravadoNaConversa(std::nullopt));

    // "Nova conversa" on another system server: a fresh chat with that server on.
    auto aberto = mcp_conversa::abrirSeletorMcpDaConversa(ancora, std::nullopt, ServicosDoChat{});
    girar();
    // No fechar() follows, because this click itself closes the dropdown and lets the task below
    // finish.
    largura::dropdownAberto(janela.get())->findChild<QPushButton*>(u"mcp-nova-conversa-loja"_s)->click();
    aguardar(std::move(aberto));
    ate([] { return AppState::instance().ajustes().mcpsSelecionadosDe(std::nullopt).contains(u"loja"_s); });
    // No conversation is current any more, so the selection just read with std::nullopt belongs to
    // the fresh chat and not to c1, where Banco stays pinned.
    EXPECT_FALSE(estado().conversaAberta().atual());
}

TEST_F(SeletorDeMcp, TheMcpPillFollowsTheActiveServers) {
    servicos::mcp().registrar(servidor(u"Drive"_s, u"drive"_s));
    // The second argument picks the compact form: false here, true for compacta below.
    PastilhaMcp pilula(std::nullopt, false);
    EXPECT_FALSE(pilula.entradas().ativo);
    EXPECT_FALSE(pilula.entradas().rotulo);
    EXPECT_EQ(pilula.entradas().dica, u"Escolher MCPs desta conversa"_s);
    aguardar(estado().ajustes().alternarMcpNaConversa(servidor(u"Drive"_s, u"drive"_s), true, std::nullopt));
    girar();
    EXPECT_TRUE(pilula.entradas().ativo);
    // The visible label stays a plain "MCP"; the number of active servers goes into the tooltip
    // only.
    EXPECT_EQ(pilula.entradas().rotulo, std::optional<QString>(u"MCP"_s));
    EXPECT_EQ(pilula.entradas().dica, u"Escolher MCPs desta conversa (1)"_s);
    // Red 15, green 118 and blue 110, fully opaque: QColor built from such a number ignores its
    // alpha byte.
    EXPECT_EQ(pilula.entradas().cor, QColor(0xFF0F766E));
    PastilhaMcp compacta(std::nullopt, true);
    // Drive is still on at this point, so the missing label comes from the compact form and not
    // from an empty selection.
    EXPECT_FALSE(compacta.entradas().rotulo);
}

TEST_F(SeletorDeMcp, StatesFollowARealStdioServerFromConnectingToReadyOrError) {
    // The folder and the script in it are deleted when this goes out of scope, so it has to
    // outlive every start of a server below.
    QTemporaryDir pasta;
    const QString script = pasta.filePath(u"servidor.py"_s);
    {
        // The inner scope closes the file, which flushes it to disk before any Python process
        // reads it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kServidorStdio);
    }
    ServidorMcp bom = servidor(u"Arquivos"_s, u"arquivos"_s);
    bom.url.clear();
    bom.comando = u"python3 "_s + script;
    ServidorMcp ruim = servidor(u"Quebrado"_s, u"quebrado"_s);
    ruim.url.clear();
    // With "falhar" the script still answers the greeting and fails only at the tool listing. Its
    // message is the next argument, or "boom" when there is none, as here.
    ruim.comando = u"python3 "_s + script + u" falhar"_s;
    servicos::mcp().registrar(bom);
    servicos::mcp().registrar(ruim);
    const Mcp& registro = servicos::mcp();
    EXPECT_EQ(mcp_conversa::estadoMcpParaTeste(registro, bom), u"Desligado em Habilidades"_s);

    SeletorMcp* s = seletor();
    // Connecting is a passing state that polling could miss. Each change signal records the text
    // at that moment, so it can be checked after the server is ready.
    QStringList vistos;
    QObject contexto; // ends the connection before `vistos` goes
    QObject::connect(&servicos::estadosMcp(), &EstadosMcp::mudou, &contexto,
                     [&] { vistos << mcp_conversa::estadoMcpParaTeste(servicos::mcp(), bom); });
    aguardar(estado().ajustes().alternarMcpNaConversa(bom, true, std::nullopt));
    // The awaited call covers the selection; the connection may still be under way, hence the wait
    // for the ready state.
    ate([&] { return mcp::estadoDe(registro, bom) == EstadoMcp::pronto; });
    EXPECT_TRUE(vistos.contains(u"Conectando…"_s));
    EXPECT_EQ(mcp_conversa::estadoMcpParaTeste(registro, bom), u"2 ferramentas"_s);
    girar();
    // Only the start is compared, as the row's subtitle may carry more than the state.
    EXPECT_TRUE(texto(s, u"mcp-conversa-subtitulo-arquivos"_s).startsWith(u"2 ferramentas"_s));

    aguardar(estado().ajustes().alternarMcpNaConversa(ruim, true, std::nullopt));
    ate([&] { return mcp::estadoDe(registro, ruim) == EstadoMcp::erro; });
    EXPECT_EQ(mcp_conversa::estadoMcpParaTeste(registro, ruim), u"boom"_s);
    // A server in error can still be switched off.
    girar();
    EXPECT_TRUE(s->findChild<Interruptor*>(u"mcp-conversa-quebrado"_s)->isEnabled());

    // An address's token in the error never reaches the screen.
    ServidorMcp vaza = servidor(u"Vaza"_s, u"vaza"_s);
    vaza.url.clear();
    // The single quotes keep the address together as one argument, so the script sends it back
    // whole as its error message.
    vaza.comando = u"python3 "_s + script + u" falhar 'https://mcp.test/s?token=abc123&x=1'"_s;
    servicos::mcp().registrar(vaza);
    // Connected through the registry alone, without selecting the server in the conversation; that
    // happens further down, before the pickers are captured.
    aguardar(servicos::mcp().conectar(vaza));
    // A bare value runs to the next line break, comma, semicolon or closing brace: the rest of
    // the query goes with the token.
    EXPECT_EQ(mcp_conversa::estadoMcpParaTeste(registro, vaza),
              u"https://mcp.test/s?token=[SEGREDO REDIGIDO PELO LUMORA]"_s);

    // The registry's own sentence in the person's language; the server's text as it came.
    ServidorMcp sai = servidor(u"Sai"_s, u"sai"_s);
    sai.url.clear();
    // The process ends before it answers the greeting, so there is no server message and the error
    // is the registry's own.
    sai.comando = u"exit 3"_s;
    servicos::mcp().registrar(sai);
    aguardar(servicos::mcp().conectar(sai));
    aguardar(estado().ajustes().alternarMcpNaConversa(vaza, true, std::nullopt));
    aguardar(estado().ajustes().alternarMcpNaConversa(sai, true, std::nullopt));
    // Switching a server on may start it again, so both are awaited until they are back in error
    // before their texts are read.
    ate([&] {
        return mcp::estadoDe(registro, sai) == EstadoMcp::erro && mcp::estadoDe(registro, vaza) == EstadoMcp::erro;
    });
    const struct {
        const char* lingua;
        QString texto;
    } linguas[] = {{"en", u"The MCP process ended."_s}, {"ja", u"MCP プロセスが終了しました。"_s}};
    for (const auto& l : linguas) {
        Idioma::aplicar(QString::fromLatin1(l.lingua));
        // The failure happened while the app was in Portuguese, so reading it in English and
        // Japanese shows that the sentence is translated when it is asked for, not when the error
        // is kept.
        EXPECT_EQ(mcp_conversa::estadoMcpParaTeste(registro, sai), l.texto) << l.lingua;
        for (const bool escuro : {false, true}) {
            tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
            // A new picker for each language and theme, so that its texts and colours are made
            // under them. It is deleted by hand because the window would otherwise keep all four
            // until TearDown.
            SeletorMcp* visto = seletor();
            apoio::salvarCaptura(visto, u"mcp_conversa_erros_"_s + QString::fromLatin1(l.lingua) +
                                            (escuro ? u"_escuro"_s : u"_claro"_s));
            delete visto;
        }
    }
    Idioma::aplicar(u"pt"_s);
    tema::aplicar(tema::Modo::claro, 1.0);
}

} // namespace

// A ready server's chip counts its tools in the person's language: one tool, two tools.
TEST_F(SeletorDeMcp, AReadyServerCountsItsToolsInTheSingularAndThePlural) {
    QTemporaryDir pasta;
    const QString script = pasta.filePath(u"servidor.py"_s);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kServidorStdio);
    }
    ServidorMcp um = servidor(u"Um"_s, u"um"_s);
    um.url.clear();
    // "um" makes the script cut its list to the first tool, while dois runs without an argument
    // and reports both.
    um.comando = u"python3 "_s + script + u" um"_s;
    ServidorMcp dois = servidor(u"Dois"_s, u"dois"_s);
    dois.url.clear();
    dois.comando = u"python3 "_s + script;
    servicos::mcp().registrar(um);
    servicos::mcp().registrar(dois);
    const Mcp& registro = servicos::mcp();
    for (const ServidorMcp& s : {um, dois}) {
        aguardar(estado().ajustes().alternarMcpNaConversa(s, true, std::nullopt));
        // Each server is awaited until ready before the next is switched on, so both counts are
        // settled before any text is compared.
        ate([&] { return mcp::estadoDe(registro, s) == EstadoMcp::pronto; });
    }
    struct Caso {
        const char* lingua;
        const char16_t* umaFerramenta;
        const char16_t* duasFerramentas;
    };
    // The servers are not connected again between languages: the same counts, 1 and 2, are put
    // into words anew at each call.
    for (const Caso& c : {Caso{"pt", u"1 ferramenta", u"2 ferramentas"}, Caso{"en", u"1 tool", u"2 tools"},
                          Caso{"es", u"1 herramienta", u"2 herramientas"}}) {
        SCOPED_TRACE(c.lingua);
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        EXPECT_EQ(mcp_conversa::estadoMcpParaTeste(registro, um), QString::fromUtf16(c.umaFerramenta));
        EXPECT_EQ(mcp_conversa::estadoMcpParaTeste(registro, dois), QString::fromUtf16(c.duasFerramentas));
    }
    Idioma::aplicar(u"pt"_s);
    // Ends the two script processes and waits for it while their temporary folder still exists.
    aguardar(servicos::mcp().fecharTodos());
}
