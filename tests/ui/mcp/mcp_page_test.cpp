#include "ui/mcp/dialogo_instalacao_mcp.h"
#include "ui/mcp/mcp_page.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/sinal_de_fim.h"
#include "core/texto/idioma.h"
#include "ui/base/tema.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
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
        return s;
    }
};

ResultadoLojaMcp catalogo() {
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

QPushButton* adicionarDe(QWidget* pagina, const QString& slug) {
    QWidget* c = pagina->findChild<QWidget*>(u"loja-"_s + slug);
    return c ? c->findChild<QPushButton*>(u"adicionar"_s) : nullptr;
}

} // namespace

TEST(PaginaMcp, TheStoreOffersOnlyWhatCanRunHereAndAddsIt) {
    Loja loja;
    loja.resultado = catalogo();
    McpPage pagina(loja.servicos());
    pagina.resize(620, 800);
    pagina.carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando() && adicionarDe(&pagina, u"agenda"_s); }));
    EXPECT_TRUE(adicionarDe(&pagina, u"agenda"_s)->isEnabled());
    EXPECT_TRUE(adicionarDe(&pagina, u"server-x"_s)->isEnabled());
    EXPECT_FALSE(adicionarDe(&pagina, u"novo"_s)->isEnabled());
    EXPECT_FALSE(adicionarDe(&pagina, u"so-mac"_s)->isEnabled());
    EXPECT_TRUE(textos(&pagina).contains(u"Não roda neste sistema."_s));
    // Names from the catalogue are plain text.
    for (QLabel* l : pagina.findChildren<QLabel*>())
        if (l->text().contains(u"<b>"_s)) EXPECT_EQ(l->textFormat(), Qt::PlainText);

    adicionarDe(&pagina, u"agenda"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return loja.adicionados.size() == 1; }));
    EXPECT_EQ(loja.adicionados[0].url, u"https://agenda.exemplo/mcp"_s);
    EXPECT_EQ(loja.adicionados[0].slugGravado, u"agenda"_s);
    EXPECT_TRUE(loja.adicionados[0].comando.isEmpty());

    // A managed package goes through the install dialog; the command it gives is stored.
    adicionarDe(&pagina, u"server-x"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return loja.adicionados.size() == 2; }));
    EXPECT_EQ(loja.instalados, QStringList{u"server-x"_s});
    EXPECT_EQ(loja.adicionados[1].comando, *loja.comandoInstalado);
    // Given up in the dialog: nothing is added.
    loja.comandoInstalado.reset();
    adicionarDe(&pagina, u"server-x"_s)->click();
    apoio::girarAte([] { return false; }, 50);
    EXPECT_EQ(loja.adicionados.size(), 2);
    ASSERT_TRUE(pagina.findChild<QWidget*>(u"servidor-agenda"_s));

    loja.resultado = ResultadoLojaMcp{{}, u"Não foi possível carregar o catálogo MCP"_s};
    pagina.carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando(); }));
    EXPECT_EQ(pagina.textoDoEstado(), u"Não foi possível carregar o catálogo MCP"_s);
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

TEST(PaginaMcp, Screenshots) {
    Loja loja;
    loja.resultado = catalogo();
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
        EXPECT_TRUE(apoio::cortados(&pagina).isEmpty()) << apoio::cortados(&pagina).join(u" | "_s).toStdString();
    }
    tema::aplicar(tema::Modo::claro, 1.0);
}
