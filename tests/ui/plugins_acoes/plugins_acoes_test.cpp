#include "ui/plugins_acoes/plugins_acoes.h"

#include "apoio/captura.h"
#include "apoio/cliente_tls_de_teste.h"
#include "apoio/conta_simulada.h"
#include "apoio/mcp_de_teste.h"
#include "apoio/tarefa.h"
#include "core/app_state/servicos.h"
#include "core/base/json.h"
#include "core/loja_plugins/loja_plugins.h"
#include "core/plugins_lumora/plugins_lumora.h"
#include "core/portas/conta_de_sync.h"
#include "core/rede/servidor_http.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The signed-in account on the stand-in.
class ContaNaSimulada : public app_state::ContaDeSync {
public:
    // Remembers the current account before replacing it, which relies on the initializers running
    // before the body. The destructor puts it back.
    explicit ContaNaSimulada(QString base) : _base(std::move(base)), _anterior(app_state::contaDeSync()) {
        app_state::instalarContaDeSync(this);
    }
    ~ContaNaSimulada() override { app_state::instalarContaDeSync(_anterior); }
    std::optional<app_state::PerfilDeSync> provedorDaSincronia() const override {
        return app_state::PerfilDeSync{u"zu"_s, _base, true, false};
    }
    QCoro::Task<QString> chaveDoPerfil(QString) override { co_return u"chave-principal"_s; }

private:
    QString _base;
    app_state::ContaDeSync* _anterior;
};

// Builds a complete manifest that is valid by default. Entries in "extra" replace or add top-level
// keys, so {"autor", "  "} blanks the author and leaves the rest alone. It declares itself
// switched on, to show that the installer does not follow it.
Json manifesto(const char* id, Json componentes, Json extra = Json::object()) {
    Json m{{"schema", "lumora.plugin.v1"},
           {"id", id},
           {"nome", "Relatórios <b>do time</b>"},
           {"versao", "1.2.0"},
           {"origem", "externo"},
           {"autor", "Ana"},
           {"componentes", std::move(componentes)},
           {"habilitado", true}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        m[it.key()] = it.value();
    return m;
}

class AcoesDePluginsNaTela : public ::testing::Test {
protected:
    // The case's own catalogue, on the tests' MCP registry; first, so it outlives what uses it.
    CatalogoPluginsLumora plugins{apoio::mcpDeTeste().mcp};
    void SetUp() override {
        QFile::remove(plugins.arquivoParaTeste());
        servidor = std::make_unique<apoio::ContaSimulada>();
        conta = std::make_unique<ContaNaSimulada>(servidor->base());
        tela = std::make_unique<QWidget>();
        AcoesDePlugins::Servicos s = AcoesDePlugins::servicosDoSistema(plugins, servicos::lojaPlugins(), [] {
            ValidadorPluginLumora::Disponiveis d;
            d[TipoComponentePlugin::habilidade] = {};
            // The one hook an install can find. No skill is offered, so a manifest asking for any
            // skill is refused as a missing component.
            d[TipoComponentePlugin::hook] = {u"aviso-de-falha"_s};
            return d;
        });
        // An empty value here, or in the link below, stands for a dialog the user cancelled.
        s.escolherArquivo = [this](QWidget*) { return arquivo; };
        s.pedirLink = [this](QWidget*) { return link; };
        // Takes the place of the sheet: notes the plugin's id and answers with the choice set by
        // the test. Installing must always ask for the sheet in its install mode.
        s.ficha = [this](QWidget*, const ManifestoPluginLumora& m, bool paraInstalar) {
            EXPECT_TRUE(paraInstalar);
            fichas << m.id;
            return aceitar;
        };
        s.avisar = [this](QWidget*, const QString& t, bool) { avisos << t; };
        acoes = std::make_unique<AcoesDePlugins>(std::move(s));
    }
    void TearDown() override {
        // Released in the reverse order of creation: the actions go while the screen and the
        // account still exist, and the previous account is back before the server stops.
        acoes.reset();
        tela.reset();
        conta.reset();
        servidor.reset();
        QFile::remove(plugins.arquivoParaTeste());
    }
    QString gravar(const QString& nome, const QByteArray& bytes) {
        QFile f(pasta.filePath(nome));
        // Uses EXPECT because ASSERT returns without a value and cannot be used in a function that
        // returns one. The file is flushed and closed when it goes out of scope, before the caller
        // reads it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Picks the usage reports out of everything the server received and joins method and body, so
    // one comparison covers both.
    QList<QByteArray> contagens() const {
        QList<QByteArray> r;
        for (const auto& p : servidor->servidor.pedidos())
            if (p.caminho == u"/v1/zu/uso") r << p.metodo + ' ' + p.corpo;
        return r;
    }
    // Lets the count, sent without waiting, reach the stand-in.
    void esperarContagens(int n) {
        // Waits for at least this many. The exact number is checked by the caller, so an extra
        // report still fails the test.
        apoio::girarAte([&] { return contagens().size() >= n; }, 5'000);
    }

    QTemporaryDir pasta;
    std::unique_ptr<apoio::ContaSimulada> servidor;
    std::unique_ptr<ContaNaSimulada> conta;
    std::unique_ptr<QWidget> tela;
    std::unique_ptr<AcoesDePlugins> acoes;
    std::optional<QString> arquivo;
    std::optional<QString> link;
    bool aceitar = true;
    QStringList fichas;
    QStringList avisos;
};

// A file: what is refused before the sheet (unreadable, not JSON, not an object, too big, a
// FIFO or a device), what the catalogue refuses after it, and the one that installs.
TEST_F(AcoesDePluginsNaTela, AFileIsReadCheckedShownAndInstalledSwitchedOff) {
    // Opening a FIFO that has no writer normally blocks, so the reader has to turn it away for
    // what it is instead of trying to read it.
    ASSERT_EQ(mkfifo(pasta.filePath(u"fila.json"_s).toLocal8Bit().constData(), 0600), 0);
    // The last column separates the two stages. Anything wrong with the file, its JSON or its
    // schema stops before the sheet, while an unknown component or permission is found by the
    // catalogue after the user accepted. The big file is 600,000 spaces followed by "{}", which is
    // valid JSON, so only its size can be the reason for refusing it.
    const struct {
        const char* caso;
        QString caminho;
        QString aviso;
        bool ficha;
    } casos[] = {
        {"a list", gravar(u"lista.json"_s, "[1, 2]"), u"O manifesto precisa ser um objeto JSON."_s, false},
        {"not json", gravar(u"ruim.json"_s, "{\"id\": "), u"O arquivo não é um JSON válido."_s, false},
        {"too big", gravar(u"grande.json"_s, QByteArray(600'000, ' ') + "{}"),
         u"O arquivo passou do tamanho aceito."_s, false},
        {"a fifo", pasta.filePath(u"fila.json"_s), u"Não consegui ler o arquivo."_s, false},
        {"a device", u"/dev/zero"_s, u"Não consegui ler o arquivo."_s, false},
        {"missing", pasta.filePath(u"nada.json"_s), u"Não consegui ler o arquivo."_s, false},
        {"another schema",
         gravar(u"esquema.json"_s, json::bytes(manifesto("x.plugin", Json::array(), {{"schema", "v0"}}))),
         u"Esquema de plugin incompatível."_s, false},
        {"a skill",
         gravar(u"habilidade.json"_s,
                json::bytes(
                    manifesto("hab.plugin", Json::array({Json{{"tipo", "habilidade"}, {"id", "web"}}})))),
         u"Componente não encontrado: habilidade:web."_s, true},
        {"a permission",
         gravar(u"permissao.json"_s,
                json::bytes(manifesto("perm.plugin",
                                      Json::array({Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}}}),
                                      {{"permissoes", Json::array({"arquivos", "voar"})}}))),
         u"Permissão desconhecida: voar."_s, true},
    };
    for (const auto& c : casos) {
        avisos.clear();
        fichas.clear();
        arquivo = c.caminho;
        apoio::aguardar(acoes->instalarDeArquivo(tela.get()));
        // Comparing with a one-item list also proves that no second notice was given.
        EXPECT_EQ(avisos, QStringList{c.aviso}) << c.caso;
        EXPECT_EQ(!fichas.isEmpty(), c.ficha) << c.caso;
    }
    EXPECT_TRUE(plugins.itens().isEmpty());

    const QString bom =
        gravar(u"bom.json"_s,
               json::bytes(manifesto("relatorios.time",
                                     Json::array({Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}}}))));
    arquivo = bom;
    avisos.clear();
    apoio::aguardar(acoes->instalarDeArquivo(tela.get()));
    EXPECT_EQ(avisos, QStringList{u"Instalado (desligado): Relatórios <b>do time</b>"_s});
    ASSERT_EQ(plugins.itens().size(), 1);
    EXPECT_FALSE(plugins.itens()[0].habilitado) << "off whatever the file says";
    esperarContagens(1);
    EXPECT_EQ(contagens(), QList<QByteArray>{"POST {\"recurso\":\"loja_instalou\"}"});
    EXPECT_EQ(servidor->dadosDe(u"conta-principal"_s)->usosDeRecurso.value(u"loja_instalou"_s), 1);

    // The same file once more: the id is already taken, so the catalogue refuses it and the first
    // install stays as it was.
    avisos.clear();
    apoio::aguardar(acoes->instalarDeArquivo(tela.get()));
    EXPECT_EQ(avisos, QStringList{u"Plugin já instalado: relatorios.time."_s});
    // Reports are sent without waiting, so the loop runs for a moment before the test concludes
    // that none was sent.
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(contagens().size(), 1) << "a refused install is not counted";
}

// Cancelling the picker, the link dialog or the sheet installs nothing, says nothing and
// counts nothing; a screen gone meanwhile gets no notice.
TEST_F(AcoesDePluginsNaTela, CancellingAnywhereInstallsNothing) {
    const QString bom =
        gravar(u"bom.json"_s,
               json::bytes(manifesto("relatorios.time",
                                     Json::array({Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}}}))));
    arquivo = std::nullopt;
    apoio::aguardar(acoes->instalarDeArquivo(tela.get()));
    link = std::nullopt;
    apoio::aguardar(acoes->instalarPorLink(tela.get()));
    // A link made only of spaces is empty once trimmed and is treated as a cancelled dialog,
    // without an error notice.
    link = u"   "_s;
    apoio::aguardar(acoes->instalarPorLink(tela.get()));
    arquivo = bom;
    aceitar = false;
    apoio::aguardar(acoes->instalarDeArquivo(tela.get()));
    // One entry only: the three attempts without a file or link never got as far as the sheet.
    EXPECT_EQ(fichas, QStringList{u"relatorios.time"_s});
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_TRUE(plugins.itens().isEmpty());
    apoio::girarAte([] { return false; }, 50);
    EXPECT_TRUE(contagens().isEmpty());
}

// A link: trimmed, HTTPS only, the manifest must have an author; one that passes goes the
// same road as a file (sheet, install, count).
TEST_F(AcoesDePluginsNaTela, ALinkIsHttpsOnlyAndNeedsAnAuthor) {
    servidor_http::ServidorHttp http;
    http.rota("GET", u"/sem-autor.json"_s,
              [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                  r->responder(
                      200, json::bytes(manifesto(
                               "sem.autor", Json::array({Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}}}),
                               {{"autor", "  "}})));
              });
    http.rota("GET", u"/bom.json"_s,
              [](const servidor_http::PedidoAoServidorHttp&, servidor_http::RespostaDoServidorHttp* r) {
                  r->responder(
                      200, json::bytes(manifesto(
                               "bom.link", Json::array({Json{{"tipo", "hook"}, {"id", "aviso-de-falha"}}}))));
              });
    ASSERT_TRUE(http.ouvir());
    // The test server speaks plain HTTP while links must be HTTPS, so the client connects to this
    // TLS relay, which is given the server's port.
    apoio::RetransmissorTls tls(http.porta());
    // Replaces the program's shared HTTP client with one made for the relay and returns the one it
    // replaced, which is put back at the end.
    const auto original = apoio::ClienteTlsDeTeste::instalar(tls.porta());
    // The spaces around the links check the trimming. An author made only of spaces counts as
    // none, and that manifest is refused before the sheet, unlike the last one.
    const struct {
        QString link;
        QString aviso;
    } casos[] = {
        {u"http://h.example/plugin.json"_s, u"Informe um endereço HTTPS de manifesto."_s},
        {u"  "_s + apoio::ClienteTlsDeTeste::endereco(u"/sem-autor.json"_s) + u" "_s,
         u"Manifesto sem autor não é instalável."_s},
        {u" "_s + apoio::ClienteTlsDeTeste::endereco(u"/bom.json"_s) + u"  "_s,
         u"Instalado (desligado): Relatórios <b>do time</b>"_s},
    };
    for (const auto& c : casos) {
        avisos.clear();
        link = c.link;
        apoio::aguardar(acoes->instalarPorLink(tela.get()));
        EXPECT_EQ(avisos, QStringList{c.aviso}) << c.link.toStdString();
    }
    EXPECT_EQ(fichas, QStringList{u"bom.link"_s});
    esperarContagens(1);
    EXPECT_EQ(contagens(), QList<QByteArray>{"POST {\"recurso\":\"loja_instalou\"}"});
    // The client is shared by the whole process, so later tests would use the relay's client if
    // this line were skipped. Keep ASSERT, which returns early, out of the lines between the swap
    // and here.
    transport::clienteHttp() = original;
}

// The sheet shows what the plugin is, brings and asks for, as plain text; install mode says
// it arrives switched off, view mode has "Fechar" only.
TEST_F(AcoesDePluginsNaTela, TheSheetShowsServersAndPermissionsAsPlainText) {
    // Name, description and server name all carry markup, so a label that interpreted it would
    // lose the tags from what the user reads.
    ManifestoPluginLumora m = ManifestoPluginLumora::fromJson(manifesto(
        "x.plugin", Json::array({Json{{"tipo", "mcp"}, {"id", "docs"}}}),
        {{"descricao", "Gera <i>relatórios</i>."},
         {"permissoes", Json::array({"arquivos", "rede_externa"})},
         {"mcp_servidores",
          Json::array(
              {Json{{"slug", "docs"}, {"nome", "Docs <b>"}, {"url", "https://mcp.example.com/docs"}}})}}));
    for (const bool instalar : {true, false}) {
        FichaDoPlugin ficha(m, instalar);
        ficha.show();
        // A missing label gives an empty text, so the same helper serves for checking that one is
        // absent; a label that exists must also be set to plain text.
        const auto texto = [&](const char* nome) {
            auto* l = ficha.findChild<QLabel*>(QString::fromLatin1(nome));
            if (l) {
                EXPECT_EQ(l->textFormat(), Qt::PlainText) << nome;
            }
            return l ? l->text() : QString();
        };
        EXPECT_EQ(texto("titulo"), u"Relatórios <b>do time</b>"_s);
        EXPECT_EQ(texto("autor"), u"De: Ana · 1.2.0"_s);
        EXPECT_EQ(texto("descricao"), u"Gera <i>relatórios</i>."_s);
        EXPECT_EQ(texto("servidor"), u"• Docs <b> — mcp.example.com"_s);
        EXPECT_EQ(texto("permissoes"), u"arquivos, rede_externa"_s);
        // The note about arriving switched off and the install button belong to install mode, the
        // close button to view mode; each check compares presence with the mode, so both
        // directions are covered.
        EXPECT_EQ(!texto("desligado").isEmpty(), instalar);
        EXPECT_EQ(bool(ficha.findChild<QPushButton*>(u"instalar"_s)), instalar);
        EXPECT_EQ(bool(ficha.findChild<QPushButton*>(u"fechar"_s)), !instalar);
        if (instalar)
            for (const bool escuro : {false, true}) {
                tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
                QApplication::processEvents();
                apoio::salvarCaptura(&ficha,
                                     escuro ? u"ficha_do_plugin_escuro"_s : u"ficha_do_plugin_claro"_s);
            }
        // Back to the light theme before the next round, since the loop above ends on the dark
        // one.
        tema::aplicar(tema::Modo::claro, 1.0);
        EXPECT_TRUE(apoio::cortados(&ficha).isEmpty()) << apoio::cortados(&ficha).join(u"; "_s).toStdString();
    }
}

} // namespace
