#include "ui/mcp/dialogo_instalacao_mcp.h"
#include "ui/mcp/mcp_page.h"

#include "apoio/captura.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/servidor_simulado.h"
#include "apoio/store_de_teste.h"
#include "apoio/tarefa.h"
#include "core/base/sinal_de_fim.h"
#include "core/mcp/estado_mcp.h"
#include "core/mcp/servidor_mcp_apoio.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

ItemDaLojaMcp item(const QString& slug, const QString& nome) {
    ItemDaLojaMcp i;
    i.slug = slug;
    i.nome = nome;
    i.visibilidade = u"publica"_s;
    return i;
}

QStringList textos(QWidget* raiz) {
    QStringList r;
    for (QLabel* l : raiz->findChildren<QLabel*>())
        if (!l->text().isEmpty()) r << l->text();
    return r;
}

void guardarFoto(QWidget* w, const QString& nome) {
    apoio::salvarCaptura(w, nome);
    QDir().mkpath(u"/tmp/shots/m89"_s);
    w->grab().save(u"/tmp/shots/m89/"_s + nome + u".png"_s);
}

struct Loja {
    ResultadoLojaMcp resultado;
    QList<ServidorMcp> adicionados;
    QList<QString> instalados;
    std::optional<QString> comandoInstalado = u"'/AS/mcp/x/1.0.0/node_modules/.bin/x' --stdio"_s;
    McpPage::Servicos servicos() {
        McpPage::Servicos s;
        s.servidores = [this] { return adicionados; };
        s.baseDaLoja = [] { return u"https://h/api/v2"_s; };
        s.buscarLoja = [this](QString) -> QCoro::Task<ResultadoLojaMcp> {
            ResultadoLojaMcp copia = resultado; // QCoro moves what it returns
            co_return copia;
        };
        s.adicionar = [this](ServidorMcp servidor) -> QCoro::Task<std::optional<QString>> {
            adicionados << servidor;
            co_return std::nullopt;
        };
        s.instalar = [this](QWidget*, const ItemDaLojaMcp& i, const QString&) -> std::optional<QString> {
            instalados << i.slug;
            return comandoInstalado;
        };
        s.pedirServidorProprio = &FormularioServidorProprio::pedir;
        return s;
    }
};

ResultadoLojaMcp catalogoDaLoja() {
    ResultadoLojaMcp r;
    ItemDaLojaMcp remoto = item(u"agenda"_s, u"<b>Agenda</b> da loja"_s);
    remoto.url = u"https://agenda.exemplo/mcp"_s;
    remoto.descricao = u"Compromissos e lembretes da equipe, com avisos antes de cada reunião."_s;
    remoto.categoria = u"Produtividade"_s;
    ItemDaLojaMcp npm = item(u"server-x"_s, u"Server X"_s);
    npm.comando = u"npx -y @acme/server-x@1.0.0"_s;
    npm.pacoteNpm = u"@acme/server-x"_s;
    npm.versaoNpm = u"1.0.0"_s;
    npm.binNpm = u"x"_s;
    npm.lockNpm = Json{{"lockfileVersion", 3}, {"packages", Json::object()}};
    npm.plataformas = {u"linux"_s, u"macos"_s};
    npm.descricao = u"Um servidor local instalado pelo npm."_s;
    ItemDaLojaMcp candidato = item(u"novo"_s, u"Novo"_s);
    candidato.url = u"https://novo.exemplo/mcp"_s;
    candidato.candidato = true;
    ItemDaLojaMcp mac = npm;
    mac.slug = u"so-mac"_s;
    mac.nome = u"Só Mac"_s;
    mac.plataformas = {u"macos"_s};
    r.itens = {remoto, npm, candidato, mac};
    return r;
}

QAbstractButton* adicionarDe(QWidget* pagina, const QString& slug) {
    QWidget* c = pagina->findChild<QWidget*>(u"mcp-loja-slim-"_s + slug);
    return c ? c->findChild<QAbstractButton*>(u"acao"_s) : nullptr;
}

} // namespace

TEST(PaginaMcp, TheStoreOffersOnlyWhatCanRunHereAndAddsIt) {
    Loja loja;
    loja.resultado = catalogoDaLoja();
    McpPage pagina(loja.servicos());
    pagina.resize(620, 800);
    pagina.carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando() && adicionarDe(&pagina, u"agenda"_s); }));
    EXPECT_TRUE(adicionarDe(&pagina, u"agenda"_s)->isEnabled());
    EXPECT_TRUE(adicionarDe(&pagina, u"server-x"_s)->isEnabled());
    // What cannot be used here has no action, and says why in its icon's tooltip.
    const auto semAcao = [&](const QString& slug) -> QString {
        QWidget* c = pagina.findChild<QWidget*>(u"mcp-loja-slim-"_s + slug);
        if (!c) return u"(sem cartão)"_s;
        if (adicionarDe(&pagina, slug)) return u"(com ação)"_s;
        QLabel* icone = c->findChild<QLabel*>(u"sem-acao"_s);
        return icone ? icone->toolTip() : u"(sem ícone)"_s;
    };
    EXPECT_EQ(semAcao(u"novo"_s), u"Em breve"_s);
    EXPECT_EQ(semAcao(u"so-mac"_s), u"Incompatível neste aparelho"_s);
    // Names from the catalogue are plain text.
    for (QLabel* l : pagina.findChildren<QLabel*>())
        if (l->text().contains(u"<b>"_s)) EXPECT_EQ(l->textFormat(), Qt::PlainText);

    adicionarDe(&pagina, u"agenda"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return loja.adicionados.size() == 1; }));
    EXPECT_EQ(loja.adicionados[0].url, u"https://agenda.exemplo/mcp"_s);
    EXPECT_EQ(loja.adicionados[0].slugGravado, u"agenda"_s);
    EXPECT_TRUE(loja.adicionados[0].comando.isEmpty());

    // Once configured, an item is no longer offered.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina.findChild<QWidget*>(u"mcp-servidor-slim-agenda"_s); }));
    EXPECT_EQ(pagina.findChild<QWidget*>(u"mcp-loja-slim-agenda"_s), nullptr);

    // A managed package goes through the install dialog. Given up there: nothing is added.
    const std::optional<QString> comando = loja.comandoInstalado;
    loja.comandoInstalado.reset();
    adicionarDe(&pagina, u"server-x"_s)->click();
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(loja.adicionados.size(), 1);
    // Else the command it gives is stored.
    loja.comandoInstalado = comando;
    adicionarDe(&pagina, u"server-x"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return loja.adicionados.size() == 2; }));
    EXPECT_EQ(loja.instalados, (QStringList{u"server-x"_s, u"server-x"_s}));
    EXPECT_EQ(loja.adicionados[1].comando, *loja.comandoInstalado);

    loja.resultado = ResultadoLojaMcp{{}, u"Não foi possível carregar o catálogo MCP"_s};
    pagina.carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando(); }));
    EXPECT_EQ(pagina.textoDoEstado(), u"Não foi possível carregar o catálogo MCP"_s);
}

namespace {

// Answers the next warning about a not-reviewed command with a click on `botao`, keeping its
// text.
struct RespostaAoAviso {
    QString texto;
    QTimer vigia;
    explicit RespostaAoAviso(const QString& botao, const QString& caixaEsperada = u"confirmar-comando"_s) {
        vigia.setInterval(10);
        QObject::connect(&vigia, &QTimer::timeout, [this, botao, caixaEsperada] {
            auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!caixa || caixa->objectName() != caixaEsperada) return;
            vigia.stop();
            texto = caixa->text();
            EXPECT_EQ(caixa->textFormat(), Qt::PlainText);
            caixa->findChild<QPushButton*>(botao)->click();
        });
        vigia.start();
    }
};

} // namespace

// A catalogue command that is no managed install is code that would run here: the card and
// the warning show it exactly, a refusal runs nothing, and only the person's yes lets the
// registry start it.
TEST(PaginaMcp, ANotReviewedCommandRunsOnlyAfterThePersonReadItAndSaidYes) {
    apoio::abrirStoreDeTeste();
    apoio::reiniciarMcpDeTeste();
    QTemporaryDir pasta;
    const QString marca = QDir(pasta.path()).filePath(u"marca"_s);
    const QString comando = u"touch '"_s + marca + u"'"_s;
    apoio::ServidorSimulado catalogo;
    catalogo.roteirizar(
        "GET", u"/mcp/catalogo.json"_s,
        apoio::Roteiro::json(200, json::bytes(Json{{"servidores", Json::array({Json{
                                                                      {"slug", "solto"},
                                                                      {"nome", "Solto"},
                                                                      {"visibilidade", "publica"},
                                                                      {"comando", json::utf8(comando)},
                                                                      {"plataformas", Json::array({"linux"})},
                                                                  }})}})));
    McpPage::Servicos s;
    s.servidores = [] { return apoio::mcpDeTeste().mcp.externos(); };
    s.baseDaLoja = [&catalogo]() -> QString { return catalogo.url() + u"/api/v2"_s; };
    s.buscarLoja = [](QString base) { return mcp_loja::buscarLojaMcpDetalhado(std::move(base)); };
    s.adicionar = [](ServidorMcp servidor) {
        return apoio::mcpDeTeste().mcp.adicionar(std::move(servidor), true);
    };
    s.confirmarComando = &McpPage::confirmarComandoNaoRevisado;
    McpPage pagina(std::move(s));
    pagina.carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando() && adicionarDe(&pagina, u"solto"_s); }))
        << pagina.textoDoEstado();
    EXPECT_TRUE(textos(&pagina).contains(u"Não revisado — roda o comando: "_s + comando))
        << textos(&pagina).join(u" | "_s);
    ASSERT_TRUE(adicionarDe(&pagina, u"solto"_s)->isEnabled());

    {
        RespostaAoAviso resposta(u"cancelar"_s);
        adicionarDe(&pagina, u"solto"_s)->click();
        EXPECT_TRUE(resposta.texto.endsWith(u"\n\n"_s + comando)) << resposta.texto;
    }
    apoio::girarAte([] { return false; }, 300);
    EXPECT_FALSE(QFileInfo::exists(marca));
    EXPECT_TRUE(apoio::mcpDeTeste().mcp.externos().isEmpty());

    {
        RespostaAoAviso resposta(u"adicionar-e-rodar"_s);
        adicionarDe(&pagina, u"solto"_s)->click();
        EXPECT_FALSE(resposta.texto.isEmpty());
    }
    // It runs now (and, being no MCP server, fails its test and is not kept).
    EXPECT_TRUE(apoio::girarAte([&] { return QFileInfo::exists(marca); }, 20'000));
    EXPECT_TRUE(apoio::girarAte([&] { return !pagina.textoDoEstado().startsWith(u"Conectando"_s); }, 20'000));
    apoio::aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
    apoio::reiniciarMcpDeTeste();
}

namespace {

// The stdio test server's interpreters running now (not the shell above them).
int processosDoServidor(const QString& pasta) {
    int n = 0;
    const QByteArray alvo = QDir(pasta).filePath(u"servidor_mcp.py"_s).toUtf8();
    for (const QString& pid : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        QFile f(u"/proc/"_s + pid + u"/cmdline"_s);
        if (!pid.front().isDigit() || !f.open(QIODevice::ReadOnly)) continue;
        const QByteArray linha = f.read(8192);
        n += linha.left(linha.indexOf('\0')).endsWith("python3") && linha.contains(alvo);
    }
    return n;
}

} // namespace

// A server added from the store is the person's to switch off (its process ends and the next
// start leaves it off), rename and remove (gone from the preferences, the vault and the list).
TEST(PaginaMcp, AServerFromTheStoreIsSwitchedOffRenamedAndRemoved) {
    Store& store = apoio::abrirStoreDeTeste();
    apoio::reiniciarMcpDeTeste();
    QTemporaryDir pasta;
    const QString comando = apoio_mcp::comandoStdio(pasta.path());
    apoio::ServidorSimulado catalogo;
    catalogo.roteirizar(
        "GET", u"/mcp/catalogo.json"_s,
        apoio::Roteiro::json(200, json::bytes(Json{{"servidores", Json::array({Json{
                                                                      {"slug", "arquivos"},
                                                                      {"nome", "Arquivos"},
                                                                      {"visibilidade", "publica"},
                                                                      {"comando", json::utf8(comando)},
                                                                      {"plataformas", Json::array({"linux"})},
                                                                  }})}})));
    QStringList nomesPedidos;
    McpPage::Servicos s = McpPage::servicosDoSistema(apoio::mcpDeTeste().mcp);
    s.baseDaLoja = [&catalogo] { return catalogo.url(); };
    s.pedirNome = [&nomesPedidos](QWidget*, QString atual) -> QCoro::Task<std::optional<QString>> {
        nomesPedidos << atual;
        co_return std::optional<QString>(u"Meus arquivos"_s);
    };
    auto pagina = std::make_unique<McpPage>(s);
    QObject::connect(&apoio::mcpDeTeste().estados, &EstadosMcp::mudou, pagina.get(),
                     &McpPage::atualizarServidores);
    pagina->carregarLoja();
    ASSERT_TRUE(
        apoio::girarAte([&] { return !pagina->carregando() && adicionarDe(pagina.get(), u"arquivos"_s); }));
    {
        RespostaAoAviso resposta(u"adicionar-e-rodar"_s);
        adicionarDe(pagina.get(), u"arquivos"_s)->click();
    }
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            return apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s) &&
                   apoio::mcpDeTeste().mcp.estadoDe(*apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s)) ==
                       EstadoMcp::pronto;
        },
        20'000))
        << pagina->textoDoEstado();
    EXPECT_TRUE(apoio::girarAte([&] { return processosDoServidor(pasta.path()) == 1; }, 10'000));
    auto cartao = [&] { return pagina->findChild<QWidget*>(u"mcp-servidor-slim-arquivos"_s); };
    ASSERT_TRUE(
        apoio::girarAte([&] { return cartao() && cartao()->findChild<QAbstractButton*>(u"ligado"_s); }));

    // Off: the process ends, and a new start of the program leaves it off.
    QAbstractButton* chave = cartao()->findChild<QAbstractButton*>(u"ligado"_s);
    EXPECT_TRUE(chave->isChecked());
    chave->click();
    ASSERT_TRUE(apoio::girarAte([&] { return !apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s)->ligado; }));
    EXPECT_TRUE(apoio::girarAte([&] { return processosDoServidor(pasta.path()) == 0; }, 10'000));
    apoio::aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
    {
        // The registry of a new start reads the same store.
        apoio::McpDeTeste novoInicio;
        novoInicio.mcp.carregar();
        novoInicio.mcp.acordar();
        ASSERT_TRUE(novoInicio.mcp.porSlug(u"arquivos"_s));
        EXPECT_EQ(novoInicio.mcp.estadoDe(*novoInicio.mcp.porSlug(u"arquivos"_s)), EstadoMcp::desligado);
        apoio::girarAte([] { return false; }, 500);
        EXPECT_EQ(processosDoServidor(pasta.path()), 0);
        EXPECT_FALSE(novoInicio.mcp.canalDe(u"arquivos"_s));
        apoio::aguardar(novoInicio.mcp.fecharTodos());
    }

    // On again, renamed (the slug stays), then removed while it runs.
    pagina->atualizarServidores();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return cartao() && !cartao()->findChild<QAbstractButton*>(u"ligado"_s)->isChecked(); }));
    cartao()->findChild<QAbstractButton*>(u"ligado"_s)->click();
    EXPECT_TRUE(apoio::girarAte([&] { return processosDoServidor(pasta.path()) == 1; }, 20'000));
    ASSERT_TRUE(
        apoio::girarAte([&] { return cartao() && cartao()->findChild<QAction*>(u"acao-renomear"_s); }));
    cartao()->findChild<QAction*>(u"acao-renomear"_s)->trigger();
    ASSERT_TRUE(apoio::girarAte(
        [&] { return apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s)->nome == u"Meus arquivos"_s; }));
    EXPECT_EQ(nomesPedidos, QStringList{u"Arquivos"_s});
    ASSERT_TRUE(apoio::girarAte([&] { return cartao() && textos(cartao()).contains(u"Meus arquivos"_s); }));
    // Removing asks first, naming the server; "Cancelar" keeps it running.
    {
        RespostaAoAviso resposta(u"cancelar"_s, u"confirmar-remocao"_s);
        cartao()->findChild<QAction*>(u"acao-remover"_s)->trigger();
        ASSERT_TRUE(apoio::girarAte([&] { return !resposta.texto.isEmpty(); }));
        EXPECT_EQ(resposta.texto, u"Meus arquivos"_s);
    }
    apoio::girarAte([] { return false; }, 100);
    EXPECT_TRUE(apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s));
    EXPECT_EQ(processosDoServidor(pasta.path()), 1);
    {
        RespostaAoAviso resposta(u"remover"_s, u"confirmar-remocao"_s);
        cartao()->findChild<QAction*>(u"acao-remover"_s)->trigger();
        ASSERT_TRUE(apoio::girarAte([&] { return !resposta.texto.isEmpty(); }));
    }
    ASSERT_TRUE(apoio::girarAte([&] { return !apoio::mcpDeTeste().mcp.porSlug(u"arquivos"_s); }));
    EXPECT_TRUE(apoio::girarAte([&] { return processosDoServidor(pasta.path()) == 0; }, 10'000));
    EXPECT_FALSE(store.servidoresMcp().value_or(QString()).contains(u"arquivos"_s));
    EXPECT_FALSE(store.tokensMcp().contains(u"arquivos"_s));
    EXPECT_FALSE(store.urlsMcp().contains(u"arquivos"_s));
    ASSERT_TRUE(apoio::girarAte([&] { return !cartao(); }));
    EXPECT_TRUE(pagina->findChild<QWidget*>(u"servidores-vazio"_s));
    pagina.reset();
    apoio::aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
    apoio::reiniciarMcpDeTeste();
}

TEST(DialogoDeInstalacao, RunsCannotBeClosedAndRetries) {
    auto fim = std::make_shared<SinalDeFim>();
    bool falhar = true;
    int tentativas = 0;
    auto instalar = [&](ItemDaLojaMcp, InstaladorMcpLocal::AoProgresso p, QString) -> QCoro::Task<QString> {
        ++tentativas;
        p(ProgressoInstalacaoMcp{u"Baixando pacote"_s, {}, 0.5, 1536, 3072});
        const auto esperar = fim;
        co_await esperar->aguardar();
        if (falhar) throw ErroDoInstalador(u"O pacote baixado não confere com o SHA-512 publicado."_s);
        co_return u"'/x' --port 3000"_s;
    };
    DialogoInstalacaoMcp d(item(u"server-x"_s, u"Server X"_s), u"npx"_s, instalar);
    d.show();
    ASSERT_TRUE(apoio::girarAte([&] { return tentativas == 1; }));
    EXPECT_EQ(d.width(), 460);
    EXPECT_EQ(d.textoDoEstado(), u"Baixando pacote"_s);
    EXPECT_EQ(d.textoDosBytes(), u"1.5 KB / 3.0 KB"_s);
    EXPECT_EQ(d.findChild<QProgressBar*>(u"barra"_s)->value(), 500);
    d.reject();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.findChild<QPushButton*>(u"fechar"_s)->isVisible());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        guardarFoto(&d, escuro ? u"instalacao_mcp_rodando_escuro"_s : u"instalacao_mcp_rodando_claro"_s);
    }

    fim->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return d.estado() == DialogoInstalacaoMcp::Estado::falhou; }));
    EXPECT_EQ(d.textoDoEstado(), u"A instalação não terminou"_s);
    EXPECT_EQ(d.textoDoDetalhe(), u"O pacote baixado não confere com o SHA-512 publicado."_s);
    EXPECT_TRUE(d.findChild<QPushButton*>(u"tentar-de-novo"_s)->isVisible());
    EXPECT_FALSE(d.findChild<QPushButton*>(u"continuar"_s)->isVisible());
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        guardarFoto(&d, escuro ? u"instalacao_mcp_falhou_escuro"_s : u"instalacao_mcp_falhou_claro"_s);
    }

    fim = std::make_shared<SinalDeFim>();
    falhar = false;
    d.findChild<QPushButton*>(u"tentar-de-novo"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return tentativas == 2; }));
    EXPECT_EQ(d.estado(), DialogoInstalacaoMcp::Estado::rodando);
    fim->completar();
    ASSERT_TRUE(apoio::girarAte([&] { return d.estado() == DialogoInstalacaoMcp::Estado::pronto; }));
    EXPECT_EQ(d.textoDoEstado(), u"Pacote instalado"_s);
    EXPECT_EQ(d.findChild<QProgressBar*>(u"barra"_s)->value(), 1000);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        guardarFoto(&d, escuro ? u"instalacao_mcp_pronta_escuro"_s : u"instalacao_mcp_pronta_claro"_s);
    }
    d.findChild<QPushButton*>(u"continuar"_s)->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.comandoFinal(), u"'/x' --port 3000"_s);
    tema::aplicar(tema::Modo::claro, 1.0);

    EXPECT_EQ(DialogoInstalacaoMcp::tamanho(1023), u"1023 B"_s);
    EXPECT_EQ(DialogoInstalacaoMcp::tamanho(1536), u"1.5 KB"_s);
    EXPECT_EQ(DialogoInstalacaoMcp::tamanho(2 * 1'048'576), u"2.0 MB"_s);
}

// What a server of one's own may be: one line of command, or an https address with a host,
// under a name (typed, or the program's or the host's) no configured server's slug has.
TEST(PaginaMcp, AServerOfOnesOwnIsCheckedBeforeAnythingRuns) {
    ServidorMcp existente;
    existente.nome = u"Agenda"_s;
    const QList<ServidorMcp> configurados{existente};
    const struct {
        const char* caso;
        PedidoDeServidorProprio pedido;
        bool aceito;
    } casos[] = {
        {"command", {u""_s, u"'/usr/bin/meu-mcp' --stdio"_s, u""_s}, true},
        {"https address", {u"Docs"_s, u""_s, u"https://docs.exemplo.com/mcp"_s}, true},
        {"nothing", {u"x"_s, u"  "_s, u""_s}, false},
        {"both", {u"x"_s, u"cmd"_s, u"https://a.exemplo"_s}, false},
        {"two lines", {u"x"_s, u"ls\nrm -rf ~"_s, u""_s}, false},
        {"NUL", {u"x"_s, u"ls"_s + QChar(0) + u"x"_s, u""_s}, false},
        // Plain http crosses the network unprotected: taken without a token (with a warning once
        // saved), refused with one, except to this machine.
        {"plain http", {u"x"_s, u""_s, u"http://docs.exemplo.com/mcp"_s}, true},
        {"plain http with a token",
         {.nome = u"x"_s, .endereco = u"http://docs.exemplo.com/mcp"_s, .token = u"segredo"_s},
         false},
        {"plain http with a password in it",
         {u"x"_s, u""_s, u"http://ana:senha@docs.exemplo.com/mcp"_s},
         false},
        {"this machine over http with a token",
         {.nome = u"x"_s, .endereco = u"http://127.0.0.1:8080/mcp"_s, .token = u"segredo"_s},
         true},
        {"no host", {u"x"_s, u""_s, u"https://"_s}, false},
        {"script", {u"x"_s, u""_s, u"javascript:alert(1)"_s}, false},
        {"file", {u"x"_s, u""_s, u"file:///etc/passwd"_s}, false},
        {"taken name", {u"agenda"_s, u"cmd"_s, u""_s}, false},
        {"house name", {u"Lumora casa"_s, u"cmd"_s, u""_s}, false},
        {"no letters", {u"!!!"_s, u"cmd"_s, u""_s}, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        const std::optional<QString> recusa = mcp_page::recusaDoServidorProprio(c.pedido, configurados);
        EXPECT_EQ(!recusa.has_value(), c.aceito) << recusa.value_or(QString()).toStdString();
    }
    EXPECT_EQ(mcp_page::nomeDoServidorProprio({u""_s, u"'/usr/bin/meu-mcp' --stdio"_s, u""_s}), u"meu-mcp"_s);
    EXPECT_EQ(mcp_page::nomeDoServidorProprio({u""_s, u""_s, u"https://docs.exemplo.com/mcp"_s}),
              u"docs.exemplo.com"_s);
    EXPECT_EQ(mcp_page::nomeDoServidorProprio({u"  Meu  "_s, u"x"_s, u""_s}), u"Meu"_s);
}

// "Adicionar servidor" on the real registry: the form refuses a plain http address in place,
// a command is shown whole and runs only once the person says yes (a no runs and keeps
// nothing), and the server then connects, shows in the list and is stored as the store's
// servers are.
TEST(PaginaMcp, AnOwnCommandRunsOnlyOnceConfirmedAndIsStoredLikeTheStores) {
    Store& store = apoio::abrirStoreDeTeste();
    apoio::reiniciarMcpDeTeste();
    QTemporaryDir pasta;
    // As the form keeps it: one line, trimmed.
    const QString comando = apoio_mcp::comandoStdio(pasta.path()).trimmed();
    McpPage::Servicos s = McpPage::servicosDoSistema(apoio::mcpDeTeste().mcp);
    s.buscarLoja = nullptr;
    QWidget janela;
    janela.resize(900, 800);
    auto* pagina = new McpPage(s, &janela);
    pagina->resize(900, 800);
    janela.show();
    const auto preencher = [&](bool endereco, const QString& nome, const QString& valor) {
        QTest::mouseClick(pagina->findChild<QAbstractButton*>(u"adicionar-proprio"_s), Qt::LeftButton);
        FormularioServidorProprio* f = nullptr;
        EXPECT_TRUE(apoio::girarAte([&] {
            f = janela.findChild<FormularioServidorProprio*>();
            return f && f->isVisible();
        }));
        if (!f) return f;
        (endereco ? f->opcaoEndereco() : f->opcaoComando())->setChecked(true);
        f->campoNome()->setText(nome);
        f->campoValor()->setText(valor);
        return f;
    };

    FormularioServidorProprio* f = preencher(true, u"Docs"_s, u"http://docs.exemplo.com/mcp"_s);
    ASSERT_TRUE(f);
    f->campoToken()->setText(u"segredo"_s);
    QTest::mouseClick(f->botaoContinuar(), Qt::LeftButton);
    EXPECT_TRUE(f->isVisible()) << "a token over plain http is refused in the form";
    EXPECT_TRUE(f->erro().startsWith(u"Com token, o endereço precisa ser https — "_s))
        << f->erro().toStdString();
    QTest::mouseClick(f->findChild<QPushButton*>(u"cancelar"_s), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return !janela.findChild<FormularioServidorProprio*>(); }));

    for (const bool aceita : {false, true}) {
        SCOPED_TRACE(aceita ? "yes" : "no");
        f = preencher(false, u"Meus arquivos"_s, comando);
        ASSERT_TRUE(f);
        RespostaAoAviso resposta(aceita ? u"adicionar-e-rodar"_s : u"cancelar"_s);
        QTest::mouseClick(f->botaoContinuar(), Qt::LeftButton);
        ASSERT_TRUE(apoio::girarAte([&] { return !resposta.texto.isEmpty(); }, 10'000));
        EXPECT_TRUE(resposta.texto.endsWith(u"\n\n"_s + comando)) << resposta.texto.toStdString();
        if (!aceita) {
            apoio::girarAte([] { return false; }, 300);
            EXPECT_EQ(processosDoServidor(pasta.path()), 0);
            EXPECT_TRUE(apoio::mcpDeTeste().mcp.externos().isEmpty());
        }
    }
    ASSERT_TRUE(apoio::girarAte(
        [&] {
            const auto x = apoio::mcpDeTeste().mcp.porSlug(u"meus_arquivos"_s);
            return x && apoio::mcpDeTeste().mcp.estadoDe(*x) == EstadoMcp::pronto;
        },
        20'000))
        << pagina->textoDoEstado().toStdString();
    const ServidorMcp guardado = *apoio::mcpDeTeste().mcp.porSlug(u"meus_arquivos"_s);
    EXPECT_EQ(guardado.comando, comando);
    EXPECT_EQ(guardado.tipoExecucao, u"processo_local"_s);
    EXPECT_TRUE(store.servidoresMcp().value_or(QString()).contains(u"meus_arquivos"_s));
    EXPECT_TRUE(
        apoio::girarAte([&] { return pagina->findChild<QWidget*>(u"mcp-servidor-slim-meus_arquivos"_s); }));
    EXPECT_EQ(pagina->textoDoEstado(), u"Servidor adicionado: Meus arquivos"_s);

    // The same name again is refused before anything runs.
    f = preencher(false, u"meus arquivos"_s, u"true"_s);
    ASSERT_TRUE(f);
    QTest::mouseClick(f->botaoContinuar(), Qt::LeftButton);
    EXPECT_EQ(f->erro(), u"Já existe um servidor com esse nome."_s);
    // What a person sees, light and dark: the form with its refusal, and the page.
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        FormularioServidorProprio visto(apoio::mcpDeTeste().mcp.externos());
        visto.opcaoEndereco()->setChecked(true);
        visto.campoValor()->setText(u"http://docs.exemplo.com/mcp"_s);
        visto.campoToken()->setText(u"segredo"_s);
        visto.show();
        QTest::mouseClick(visto.botaoContinuar(), Qt::LeftButton);
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::cortados(&visto).isEmpty())
            << apoio::cortados(&visto).join(u" | "_s).toStdString();
        guardarFoto(&visto, escuro ? u"mcp_servidor_proprio_escuro"_s : u"mcp_servidor_proprio_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    QTest::mouseClick(f->findChild<QPushButton*>(u"cancelar"_s), Qt::LeftButton);
    delete pagina;
    apoio::aguardar(apoio::mcpDeTeste().mcp.fecharTodos());
    apoio::reiniciarMcpDeTeste();
}

TEST(PaginaMcp, Screenshots) {
    Loja loja;
    loja.resultado = catalogoDaLoja();
    ServidorMcp s;
    s.nome = u"Arquivos do projeto"_s;
    s.comando = u"x"_s;
    loja.adicionados << s;
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        McpPage pagina(loja.servicos());
        pagina.resize(720, 900);
        pagina.show();
        pagina.carregarLoja();
        ASSERT_TRUE(apoio::girarAte([&] { return adicionarDe(&pagina, u"agenda"_s) != nullptr; }, 5000))
            << pagina.textoDoEstado().toStdString() << pagina.carregando();
        apoio::girarAte([] { return false; }, 30);
        guardarFoto(&pagina, escuro ? u"pagina_mcp_escuro"_s : u"pagina_mcp_claro"_s);
        EXPECT_TRUE(apoio::cortados(&pagina).isEmpty())
            << apoio::cortados(&pagina).join(u" | "_s).toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}

// The page says how many tools each connected server gives, one and many, in the person's
// language; a switched-off server gives none to count.
TEST(PaginaMcp, EachConnectedServerSaysHowManyToolsItGives) {
    apoio::abrirStoreDeTeste();
    tema::aplicar(tema::Modo::claro, 1.0);
    ServidorMcp um;
    um.nome = u"Um"_s;
    um.slugGravado = u"um"_s;
    um.url = u"https://mcp.example.test/um"_s;
    um.ligado = true;
    ServidorMcp tres = um;
    tres.nome = u"Três"_s;
    tres.slugGravado = u"tres"_s;
    tres.url = u"https://mcp.example.test/tres"_s;
    ServidorMcp desligado = tres;
    desligado.nome = u"Parado"_s;
    desligado.slugGravado = u"parado"_s;
    desligado.ligado = false;
    McpPage::Servicos s;
    s.servidores = [&] { return QList<ServidorMcp>{um, tres, desligado}; };
    s.ferramentasDe = [](const ServidorMcp& x) {
        return x.slug() == u"um"_s ? QStringList{u"eco"_s} : QStringList{u"a"_s, u"b"_s, u"c"_s};
    };
    const auto linhas = [](McpPage& p, const QString& slug) {
        QStringList r;
        if (QWidget* c = p.findChild<QWidget*>(u"mcp-servidor-slim-"_s + slug))
            for (QLabel* l : c->findChildren<QLabel*>())
                r << l->text();
        return r;
    };
    struct Caso {
        const char* lingua;
        const char16_t* um;
        const char16_t* tres;
        const char16_t* parado;
    };
    for (const Caso& c : {Caso{"pt", u"Ligado · 1 ferramenta", u"Ligado · 3 ferramentas", u"Desligado"},
                          Caso{"en", u"On · 1 tool", u"On · 3 tools", u"Off"}}) {
        SCOPED_TRACE(c.lingua);
        Idioma::aplicar(QString::fromLatin1(c.lingua));
        McpPage pagina(s);
        pagina.resize(760, 600);
        pagina.show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(linhas(pagina, u"um"_s).contains(QString::fromUtf16(c.um)))
            << linhas(pagina, u"um"_s).join(u" | "_s).toStdString();
        EXPECT_TRUE(linhas(pagina, u"tres"_s).contains(QString::fromUtf16(c.tres)));
        EXPECT_TRUE(linhas(pagina, u"parado"_s).contains(QString::fromUtf16(c.parado)));
        apoio::salvarCaptura(&pagina, u"mcp_contagem_de_ferramentas_"_s + QString::fromLatin1(c.lingua));
    }
    Idioma::aplicar(u"pt"_s);
}
