/*
 * Checks the MCP servers page at two levels. The first tests run free functions of mcp_page and
 * linhas_mcp over tables of cases and compare plain results. The later ones build a page, sheet or
 * form over a Registro, whose callbacks feed the page its data and record what it asks for. Since
 * work finishes in coroutines and windows open a moment later, these tests act on a control, spin
 * the event loop with girarAte until the record or a widget changes, and then look. Widgets are
 * found by object name, so those names, the Portuguese texts and the slugs are all part of what is
 * checked.
 */
#include "ui/mcp/ficha_do_servidor_mcp.h"
#include "ui/mcp/linhas_mcp.h"
#include "ui/mcp/mcp_page.h"

#include "apoio/captura.h"
#include "apoio/tarefa.h"
#include "core/base/sinal_de_fim.h"
#include "core/texto/idioma.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The local flag gives the item either a command or an address, not both. The filter and card
// cases rely on that split to tell "local" from "remoto".
ItemDaLojaMcp item(const QString& slug, const QString& nome, const QString& categoria, bool local) {
    ItemDaLojaMcp i;
    i.slug = slug;
    i.nome = nome;
    i.categoria = categoria;
    i.visibilidade = u"publica"_s;
    if (local)
        i.comando = u"npx -y @acme/"_s + slug;
    else
        i.url = u"https://"_s + slug + u".exemplo/mcp"_s;
    return i;
}

// A managed npm package the store offers ("disponivel" without a curation record).
ItemDaLojaMcp pacote(const QString& slug, const QString& versao) {
    // Starts from a local item, so the command is already "npx -y @acme/" plus the slug. The lock
    // is what the update test empties to get an item that is not managed, so it must be a non-null
    // Json here.
    ItemDaLojaMcp i = item(slug, u"Pacote "_s + slug, u"Dev"_s, true);
    i.pacoteNpm = u"@acme/"_s + slug;
    i.versaoNpm = versao;
    i.binNpm = slug;
    i.lockNpm = Json{{"lockfileVersion", 3}, {"packages", Json::object()}};
    i.plataformas = {u"linux"_s};
    return i;
}

// Leaves slugGravado unset. The page tests then see a slug that follows the name, as "Banco" gives
// the row mcp-servidor-slim-banco; a test that needs another slug stores it itself.
ServidorMcp servidor(const QString& nome, const QString& comando = {}, const QString& url = {}) {
    ServidorMcp s;
    s.nome = nome;
    s.comando = comando;
    s.url = url;
    return s;
}

// Reduces a group to its slugs in their given order, so a whole group can be compared with == and
// a wrong order fails as well as a wrong member.
QStringList nomesDe(const QList<ItemDaLojaMcp>& itens) {
    QStringList r;
    for (const ItemDaLojaMcp& i : itens)
        r << i.slug;
    return r;
}

} // namespace

// Categories sort by raw code units: the empty one first, then "Beta" (B is 0x42), "Zeta" (0x5A)
// and last "alfa" (a is 0x61). A sort that ignored case or followed the locale would put "alfa"
// before "Beta" and fail. Inside a group the catalogue's order stays, beta before beta2. The slug
// lumora_casa appears in no expected group although no configured server carries its name.
TEST(MeusServidoresMcp, TheStoreOffersWhatIsNotConfiguredByCategoryInCodeUnitOrder) {
    const QList<ItemDaLojaMcp> itens = {
        item(u"zeta"_s, u"Zeta"_s, u"Zeta"_s, false),
        item(u"sem"_s, u"Sem categoria"_s, QString(), false),
        item(u"alfa"_s, u"Alfa"_s, u"alfa"_s, true),
        item(u"beta"_s, u"Beta"_s, u"Beta"_s, false),
        item(u"beta2"_s, u"Beta 2"_s, u"Beta"_s, true),
        item(u"lumora_casa"_s, u"Casa"_s, u"Beta"_s, false),
        item(u"ja_tem"_s, u"Já tem"_s, u"Beta"_s, false),
        item(u"outro_slug"_s, u"Pelo nome"_s, u"Beta"_s, false),
    };
    // "Pelo nome" shares its name with an item whose slug is outro_slug, so a configured server
    // takes an item out of the store by name too, not just by slug.
    const QList<ServidorMcp> configurados = {servidor(u"Já tem"_s), servidor(u"Pelo nome"_s)};
    struct Caso {
        const char* filtro;
        const char* busca;
        QList<std::pair<QString, QStringList>> grupos;
    };
    // "ativas" expects no groups at all, because what the store lists is not configured yet.
    // "local" and "remoto" split the remaining items by command or address, and a category left
    // without items vanishes instead of showing empty: "Zeta" is missing under "local".
    const std::vector<Caso> casos = {
        {"todos",
         "",
         {{u""_s, {u"sem"_s}},
          {u"Beta"_s, {u"beta"_s, u"beta2"_s}},
          {u"Zeta"_s, {u"zeta"_s}},
          {u"alfa"_s, {u"alfa"_s}}}},
        {"ativas", "", {}},
        {"local", "", {{u"Beta"_s, {u"beta2"_s}}, {u"alfa"_s, {u"alfa"_s}}}},
        {"remoto", "", {{u""_s, {u"sem"_s}}, {u"Beta"_s, {u"beta"_s}}, {u"Zeta"_s, {u"zeta"_s}}}},
        // By a category's text, in any case.
        {"todos", " bEtA ", {{u"Beta"_s, {u"beta"_s, u"beta2"_s}}}},
        {"todos", "nada disso", {}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.filtro) + " / " + c.busca);
        // Kept as a list of pairs, not a map, because a map would sort the categories itself and
        // hide a wrong order from the comparison.
        QList<std::pair<QString, QStringList>> r;
        for (const auto& [categoria, doGrupo] : mcp_page::gruposDaLoja(
                 itens, configurados, QString::fromUtf8(c.filtro), QString::fromUtf8(c.busca)))
            r.append({categoria, nomesDe(doGrupo)});
        EXPECT_EQ(r, c.grupos);
    }
}

// The test is for a different version, not a newer one. With no stored version the command's path
// is searched for the offered version as a whole piece between separators, either slash: /x/1.3.0/
// matches 1.3.0, while /x/11.3.0/ merely contains those characters and so counts as another
// version, which gives an update.
TEST(MeusServidoresMcp, AnUpdateIsAnotherVersionOfTheManagedPackageTheServerRuns) {
    const ItemDaLojaMcp novo = pacote(u"x"_s, u"1.3.0"_s);
    // Each copy breaks one condition of novo: without a lock the package is not managed, and as a
    // candidato it is not available. Either one alone must be enough to offer no update, even with
    // an older version stored.
    ItemDaLojaMcp naoGerenciado = novo;
    naoGerenciado.lockNpm = Json();
    ItemDaLojaMcp emBreve = novo;
    emBreve.candidato = true;
    // The path holds 1.3.0, yet the first case stores 1.2.0 and expects an update: a stored
    // version wins over what the path says, and the path counts when none is stored.
    const QString instalado = u"'/AS/mcp/x/1.3.0/node_modules/.bin/x' --stdio"_s;
    struct Caso {
        const char* nome;
        QString versaoInstalada;
        QString comando;
        // A null pointer stands for a server without a catalogue item. The others point at the
        // locals above, which must outlive the table.
        const ItemDaLojaMcp* item;
        bool atualizacao;
    };
    const std::vector<Caso> casos = {
        {"an older stored version", u"1.2.0"_s, instalado, &novo, true},
        {"the same stored version", u" 1.3.0 "_s, instalado, &novo, false},
        {"no version, the path holds it whole", QString(), instalado, &novo, false},
        {"no version, the path holds another", QString(), u"/AS/mcp/x/1.2.0/node_modules/.bin/x"_s, &novo,
         true},
        {"no version, a Windows-style path", QString(), u"C:\\AS\\mcp\\x\\1.3.0\\x.cmd"_s, &novo, false},
        {"no version, only part of a piece", QString(), u"/AS/mcp/x/11.3.0/x"_s, &novo, true},
        {"no command", u"1.2.0"_s, QString(), &novo, false},
        {"no catalogue item", u"1.2.0"_s, instalado, nullptr, false},
        {"not a managed install", u"1.2.0"_s, instalado, &naoGerenciado, false},
        {"not available", u"1.2.0"_s, instalado, &emBreve, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        ServidorMcp s = servidor(u"X"_s, c.comando);
        // Stored as written, spaces included, so the case " 1.3.0 " shows that temAtualizacao
        // trims before it compares.
        s.versaoCatalogo = c.versaoInstalada;
        EXPECT_EQ(mcp_page::temAtualizacao(s, c.item), c.atualizacao);
    }
}

// The line is built from pieces joined by " · ", in the order exclusive use, update or state,
// tools, optionals. An update takes the place of the state: a failed server with an update shows
// "Atualização · 1.2.0 → 1.3.0" without its error text. A count of zero is dropped, except for a
// ready server, whose count is its state and so reads "0 ferramentas".
TEST(MeusServidoresMcp, EachRowsLineSaysItsStateOnceWithItsCountsAndColour) {
    using linhas_mcp::CorDaSituacao;
    // The copies below each change one field of this server. Its on/off flag keeps the type's
    // default, which the "no state known, on" case expects to read as "Ligado".
    ServidorMcp ligado = servidor(u"S"_s, u"cmd"_s);
    ServidorMcp exclusivo = ligado;
    exclusivo.exclusivo = true;
    ServidorMcp semVersao = ligado;
    ServidorMcp comVersao = ligado;
    // The spaces must not reach the text: the expected line reads "1.2.0 → 1.3.0". With no version
    // stored a "?" takes its place.
    comVersao.versaoCatalogo = u" 1.2.0 "_s;
    ServidorMcp parado = ligado;
    parado.ligado = false;
    const ItemDaLojaMcp novo = pacote(u"s"_s, u"1.3.0"_s);
    struct Caso {
        const char* caso;
        ServidorMcp servidor;
        // With nullopt the text falls back on the server's own on/off flag. Then "Desligado"
        // stands without the 3 tools it was given, whereas a known EstadoMcp::desligado with 4
        // tools does show the count.
        std::optional<EstadoMcp> estado;
        qsizetype ferramentas, opcionais;
        bool atualizacao;
        const char* texto;
        CorDaSituacao cor;
    };
    const std::vector<Caso> casos = {
        {"off", ligado, EstadoMcp::desligado, 0, 0, false, "Desligado", CorDaSituacao::apagada},
        {"off with tools", ligado, EstadoMcp::desligado, 4, 0, false, "Desligado · 4 ferramentas",
         CorDaSituacao::apagada},
        {"elsewhere", ligado, EstadoMcp::incompativel, 0, 0, false,
         "Incompatível neste aparelho · requer o computador onde foi instalado", CorDaSituacao::apagada},
        {"connecting", ligado, EstadoMcp::conectando, 0, 0, false, "Conectando…", CorDaSituacao::ambar},
        // A ready server's state is its count, said once.
        {"ready", ligado, EstadoMcp::pronto, 4, 0, false, "4 ferramentas", CorDaSituacao::verde},
        {"ready, one tool", ligado, EstadoMcp::pronto, 1, 0, false, "1 ferramenta", CorDaSituacao::verde},
        {"ready, none", ligado, EstadoMcp::pronto, 0, 0, false, "0 ferramentas", CorDaSituacao::verde},
        {"failed", ligado, EstadoMcp::erro, 0, 0, false, "O servidor caiu", CorDaSituacao::erro},
        {"exclusive with optionals", exclusivo, EstadoMcp::pronto, 2, 3, false,
         "Uso exclusivo · 2 ferramentas · 3 opcionais", CorDaSituacao::verde},
        {"update, no stored version", semVersao, EstadoMcp::pronto, 2, 0, true,
         "Atualização · ? → 1.3.0 · 2 ferramentas", CorDaSituacao::erro},
        {"update", comVersao, EstadoMcp::erro, 0, 0, true, "Atualização · 1.2.0 → 1.3.0",
         CorDaSituacao::erro},
        {"no state known, on", ligado, std::nullopt, 3, 0, false, "Ligado · 3 ferramentas",
         CorDaSituacao::apagada},
        {"no state known, off", parado, std::nullopt, 3, 0, false, "Desligado", CorDaSituacao::apagada},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        linhas_mcp::DadosDaLinha d;
        d.servidor = c.servidor;
        d.estado = c.estado;
        // The error text and the item are set in each case, not just where they matter. A line
        // that showed the error outside the failed state, or the version without the update flag,
        // would therefore fail.
        d.erro = u"O servidor caiu"_s;
        d.ferramentas = c.ferramentas;
        d.opcionais = c.opcionais;
        d.item = novo;
        d.atualizacao = c.atualizacao;
        const linhas_mcp::Subtitulo s = linhas_mcp::subtituloDaLinha(d);
        EXPECT_EQ(s.texto, QString::fromUtf8(c.texto));
        // Compared as int, so a mismatch prints two plain numbers.
        EXPECT_EQ(int(s.cor), int(c.cor));
    }
}

// Reconnecting needs both a failed state and a server that runs here; a local reference has its
// process on another computer, so even in failure it does not get the entry.
TEST(MeusServidoresMcp, TheRowMenuOffersReconnectOnlyToAFailureHereAndUpdateOnlyWhenOffered) {
    ServidorMcp aqui = servidor(u"S"_s, u"cmd"_s);
    ServidorMcp referencia = aqui;
    referencia.referenciaLocal = true;
    // Joins the entries' values with spaces, so one comparison covers which entries there are and
    // in which order, with "remover" last.
    const auto valores = [](const ServidorMcp& s, EstadoMcp estado, bool atualizacao) {
        linhas_mcp::DadosDaLinha d;
        d.servidor = s;
        d.estado = estado;
        // The item is present in all four calls, so it is the flag and not the mere presence of a
        // catalogue item that brings "atualizar" into the menu.
        d.item = pacote(u"s"_s, u"2.0.0"_s);
        d.atualizacao = atualizacao;
        QStringList r;
        for (const linhas_mcp::EntradaDoMenu& e : linhas_mcp::entradasDoMenu(d))
            r << e.valor;
        return r.join(u' ');
    };
    EXPECT_EQ(valores(aqui, EstadoMcp::pronto, false), u"ver renomear remover"_s);
    EXPECT_EQ(valores(aqui, EstadoMcp::erro, false), u"ver renomear reconectar remover"_s);
    EXPECT_EQ(valores(referencia, EstadoMcp::erro, false), u"ver renomear remover"_s);
    EXPECT_EQ(valores(aqui, EstadoMcp::erro, true), u"ver renomear reconectar atualizar remover"_s);
}

// Checks how the card chooses. An item declared as still being built gets "Em breve" and loses its
// tool count. With an action the choice is set up, install or connect. Without one the given
// reason becomes the hint, and an empty reason falls back on "Incompatível neste aparelho".
TEST(MeusServidoresMcp, AStoreCardNamesItsActionOrWhyThereIsNone) {
    ItemDaLojaMcp remoto = item(u"r"_s, u"R"_s, u"C"_s, false);
    remoto.ferramentas = {FerramentaDaLoja{u"a"_s, u""_s}, FerramentaDaLoja{u"b"_s, u""_s}};
    ItemDaLojaMcp local = pacote(u"l"_s, u"1.0.0"_s);
    // Copied from the package, so it has a command and would read "Instalar"; the flag must win
    // and turn that into "Configurar".
    ItemDaLojaMcp configurar = local;
    configurar.exigeConfiguracao = true;
    // Copied from the remote item with its two tools, which shows that the declared state replaces
    // the "2 ferramentas" subtitle.
    ItemDaLojaMcp futuro = remoto;
    futuro.estadoDeclarado = u"em_implementacao"_s;
    struct Caso {
        const char* caso;
        ItemDaLojaMcp item;
        bool comAcao;
        QString motivo;
        const char* subtitulo;
        const char* icone;
        const char* dica;
    };
    const std::vector<Caso> casos = {
        {"remote", remoto, true, {}, "2 ferramentas", "adicionar", "Conectar"},
        {"local", local, true, {}, "0 ferramentas", "adicionar", "Instalar"},
        // Setting up comes first, even for a command.
        {"needs setting up", configurar, true, {}, "0 ferramentas", "ajustes", "Configurar"},
        {"not here", local, false, {}, "0 ferramentas", "info", "Incompatível neste aparelho"},
        {"through the account", remoto, false, u"Conecta pela sua conta Lumora."_s, "2 ferramentas", "info",
         "Conecta pela sua conta Lumora."},
        {"not yet", futuro, false, {}, "Em implementação", "relogio", "Em breve"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.caso);
        const linhas_mcp::AparenciaDoCartao a = linhas_mcp::aparenciaDoCartao(c.item, c.comAcao, c.motivo);
        EXPECT_EQ(a.subtitulo, QString::fromUtf8(c.subtitulo));
        EXPECT_EQ(a.icone, QString::fromUtf8(c.icone));
        EXPECT_EQ(a.dica, QString::fromUtf8(c.dica));
    }
    // Without a reviewer the line keeps its bare prefix, trailing space included. The date is
    // added behind " · " when there is one, and a missing date leaves no separator behind.
    ItemDaLojaMcp revisado = remoto;
    EXPECT_EQ(linhas_mcp::linhaDaRevisao(revisado), u"Revisado por "_s);
    revisado.revisor = u"Equipe"_s;
    revisado.revisadoEm = u"2026-11-02"_s;
    EXPECT_EQ(linhas_mcp::linhaDaRevisao(revisado), u"Revisado por Equipe · 2026-11-02"_s);
}

TEST(MeusServidoresMcp, TheFilterKeepsServersByWhereTheyRun) {
    ServidorMcp referencia = servidor(u"Ref"_s);
    referencia.referenciaLocal = true;
    ServidorMcp desligado = servidor(u"Off"_s, QString(), u"https://h/mcp"_s);
    desligado.ligado = false;
    const ServidorMcp local = servidor(u"Local"_s, u"python3 s.py"_s);
    EXPECT_TRUE(mcp_page::servidorPassaNoFiltro(referencia, u"local"_s));
    EXPECT_FALSE(mcp_page::servidorPassaNoFiltro(referencia, u"remoto"_s));
    EXPECT_TRUE(mcp_page::servidorPassaNoFiltro(local, u"local"_s));
    EXPECT_TRUE(mcp_page::servidorPassaNoFiltro(desligado, u"remoto"_s));
    EXPECT_FALSE(mcp_page::servidorPassaNoFiltro(desligado, u"ativas"_s));
    EXPECT_TRUE(mcp_page::servidorPassaNoFiltro(desligado, u"todos"_s));
}

namespace {

// The page's world in memory: the tests fill the input fields, and the callbacks append to
// adicionados and reconectados. The callbacks hold this object's address, so it must not move and
// must outlive the page, which is why each test declares it before the page. Fields may change
// after the page is built; the callbacks read them at each call.
struct Registro {
    QList<ServidorMcp> servidores;
    QHash<QString, EstadoMcp> estados;
    QHash<QString, QList<FerramentaMcp>> ferramentas;
    QList<ServidorMcp> adicionados;
    QStringList reconectados;
    ResultadoLojaMcp loja;

    McpPage::Servicos servicos() {
        McpPage::Servicos s;
        s.servidores = [this] { return servidores; };
        s.todosOsServidores = [this] { return servidores; };
        s.buscarLoja = [this](QString) -> QCoro::Task<ResultadoLojaMcp> {
            // Takes a copy at the time of the call, so loja stays as it is for a later load and a
            // test can swap it between two loads.
            ResultadoLojaMcp copia = loja;
            co_return copia;
        };
        // Records the server without putting it into servidores. A test that wants the page to see
        // the result assigns servidores itself and calls atualizarServidores. The nullopt means
        // there was no error.
        s.adicionar = [this](ServidorMcp x) -> QCoro::Task<std::optional<QString>> {
            adicionados << x;
            co_return std::nullopt;
        };
        // Hands back the command it was given, as if installing changed nothing. The test about
        // setting up an item replaces this with one that returns an installed path, to see which
        // of the two gets stored.
        s.instalar = [](QWidget*, const ItemDaLojaMcp&, const QString& c) -> std::optional<QString> {
            return c;
        };
        // A slug with no entry counts as off, so tests that fill no states see rows reading
        // "Desligado".
        s.estadoDe = [this](const ServidorMcp& x) { return estados.value(x.slug(), EstadoMcp::desligado); };
        // The slug "caiu" is the one with an error text; a test that wants a failure message on a
        // row has to use it.
        s.erroDe = [](const ServidorMcp& x) {
            return x.slug() == u"caiu" ? u"Conexão recusada"_s : QString();
        };
        s.ferramentasListadas = [this](const ServidorMcp& x) { return ferramentas.value(x.slug()); };
        // The same tools as ferramentasListadas, reduced to their names, so the two callbacks
        // cannot disagree about a server.
        s.ferramentasDe = [this](const ServidorMcp& x) {
            QStringList r;
            for (const FerramentaMcp& f : ferramentas.value(x.slug()))
                r << f.nome;
            return r;
        };
        s.reconectar = [this](ServidorMcp x) -> QCoro::Task<> {
            reconectados << x.slug();
            co_return;
        };
        s.alternar = [](ServidorMcp, bool) -> QCoro::Task<> { co_return; };
        return s;
    }
};

// The row's label has one of two object names, depending on whether it is drawn as an error, so
// both are tried. A missing row gives "(sem linha)" and a missing label an empty string, which
// keeps the two failures apart in the output.
QString situacaoDe(QWidget* pagina, const QString& slug) {
    QWidget* linha = pagina->findChild<QWidget*>(u"mcp-servidor-slim-"_s + slug);
    if (!linha) return u"(sem linha)"_s;
    QLabel* situacao = linha->findChild<QLabel*>(u"situacao"_s);
    if (!situacao) situacao = linha->findChild<QLabel*>(u"situacao-erro"_s);
    return situacao ? situacao->text() : QString();
}

} // namespace

TEST(MeusServidoresMcp, RowsShowUpdatesReferencesAndFailuresAndFollowTheSearchAndFilter) {
    Registro r;
    ServidorMcp instalado = servidor(u"Pacote x"_s, u"'/AS/mcp/x/1.2.0/node_modules/.bin/x' --stdio"_s);
    // The stored slug ties the server to the store item x. That match gives the row its update and
    // keeps the package out of the store below.
    instalado.slugGravado = u"x"_s;
    instalado.versaoCatalogo = u"1.2.0"_s;
    // These three are values the catalogue item does not set, so finding them again after the
    // update proves they came from the server.
    instalado.exclusivo = true;
    instalado.permiteProjetoLocal = false;
    instalado.timeoutFerramentaSegundos = 900;
    ServidorMcp referencia = servidor(u"Do outro"_s);
    referencia.slugGravado = u"ref"_s;
    referencia.referenciaLocal = true;
    ServidorMcp caiu = servidor(u"Caiu"_s, QString(), u"https://caiu.exemplo/mcp"_s);
    caiu.slugGravado = u"caiu"_s;
    r.servidores = {instalado, referencia, caiu};
    r.estados = {
        {u"x"_s, EstadoMcp::pronto}, {u"ref"_s, EstadoMcp::incompativel}, {u"caiu"_s, EstadoMcp::erro}};
    FerramentaMcp agenda;
    agenda.nome = u"listar"_s;
    // The search below looks for a word found in this description and not in the tool's or the
    // server's name.
    agenda.descricao = u"Lê os compromissos da semana"_s;
    r.ferramentas = {{u"x"_s, {agenda}}};
    r.loja.itens = {pacote(u"x"_s, u"1.3.0"_s), item(u"novo"_s, u"Novo"_s, u"Busca"_s, false)};
    McpPage pagina(r.servicos());
    pagina.carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando(); }));
    // Runs what is still queued once loading has ended, before any row is looked up.
    QCoreApplication::processEvents();

    EXPECT_EQ(situacaoDe(&pagina, u"x"_s), u"Uso exclusivo · Atualização · 1.2.0 → 1.3.0 · 1 ferramenta"_s);
    QWidget* linhaX = pagina.findChild<QWidget*>(u"mcp-servidor-slim-x"_s);
    // The server itself is ready; the update is what gives its line the error look.
    EXPECT_NE(linhaX->findChild<QLabel*>(u"situacao-erro"_s), nullptr);
    EXPECT_EQ(situacaoDe(&pagina, u"ref"_s),
              u"Incompatível neste aparelho · requer o computador onde foi instalado"_s);
    QWidget* linhaRef = pagina.findChild<QWidget*>(u"mcp-servidor-slim-ref"_s);
    // The switch must be there but disabled: a reference shows its state and cannot be turned on
    // from this computer.
    ASSERT_NE(linhaRef->findChild<QAbstractButton*>(u"ligado"_s), nullptr);
    EXPECT_FALSE(linhaRef->findChild<QAbstractButton*>(u"ligado"_s)->isEnabled());
    EXPECT_EQ(linhaRef->findChild<QAction*>(u"acao-reconectar"_s), nullptr);
    EXPECT_EQ(situacaoDe(&pagina, u"caiu"_s), u"Conexão recusada"_s);
    QWidget* linhaCaiu = pagina.findChild<QWidget*>(u"mcp-servidor-slim-caiu"_s);
    ASSERT_NE(linhaCaiu->findChild<QAction*>(u"acao-reconectar"_s), nullptr);
    linhaCaiu->findChild<QAction*>(u"acao-reconectar"_s)->trigger();
    EXPECT_TRUE(apoio::girarAte([&] { return r.reconectados == QStringList{u"caiu"_s}; }));
    // The configured package is not offered again; the other item is, under its category.
    EXPECT_EQ(pagina.findChild<QWidget*>(u"mcp-loja-slim-x"_s), nullptr);
    EXPECT_NE(pagina.findChild<QWidget*>(u"mcp-loja-slim-novo"_s), nullptr);
    EXPECT_NE(pagina.findChild<QWidget*>(u"mcp-categoria-slim-Busca"_s), nullptr);

    // The update keeps what the person set on the server and records the new version.
    linhaX->findChild<QAbstractButton*>(u"atualizar"_s)->click();
    ASSERT_TRUE(apoio::girarAte([&] { return r.adicionados.size() == 1; }));
    // A reference into the recorded list, valid while nothing more is appended to it; the steps
    // below just search and filter.
    const ServidorMcp& atualizado = r.adicionados.first();
    EXPECT_EQ(atualizado.slug(), u"x"_s);
    EXPECT_EQ(atualizado.nome, u"Pacote x"_s);
    EXPECT_EQ(atualizado.versaoCatalogo, u"1.3.0"_s);
    EXPECT_TRUE(atualizado.exclusivo);
    EXPECT_FALSE(atualizado.permiteProjetoLocal);
    EXPECT_EQ(atualizado.timeoutFerramentaSegundos, 900);

    // A tool's description finds its server; "ativas" hides the whole store.
    pagina.definirBuscaEFiltro(u"COMPROMISSOS"_s, u"todos"_s);
    EXPECT_NE(pagina.findChild<QWidget*>(u"mcp-servidor-slim-x"_s), nullptr);
    EXPECT_EQ(pagina.findChild<QWidget*>(u"mcp-servidor-slim-caiu"_s), nullptr);
    pagina.definirBuscaEFiltro(QString(), u"ativas"_s);
    EXPECT_EQ(pagina.findChild<QWidget*>(u"mcp-loja-slim-novo"_s), nullptr);
    EXPECT_EQ(pagina.findChild<QWidget*>(u"mcp-categoria-slim-Busca"_s), nullptr);
    // The search is cleared in the same call, so what shows depends on the filter alone: x runs a
    // command and goes, while caiu has an address and comes back.
    pagina.definirBuscaEFiltro(QString(), u"remoto"_s);
    EXPECT_EQ(pagina.findChild<QWidget*>(u"mcp-servidor-slim-x"_s), nullptr);
    EXPECT_NE(pagina.findChild<QWidget*>(u"mcp-servidor-slim-caiu"_s), nullptr);
}

// A request is what the person typed, so its texts come with spaces that must be gone from the
// stored server, and its minutes are text that becomes seconds.
TEST(MeusServidoresMcp, TheFormsValuesBecomeTheServerWithItsTimeLimitAndPermissions) {
    // Whole numbers are held between 1 and 30: "45" gives 30, "0" and "-3" give 1. Text that is
    // not a whole number, such as "abc", "2.5" or nothing, gives the default of 5, and spaces
    // around a number are ignored.
    const std::vector<std::pair<const char*, int>> minutos = {{"0", 1}, {"45", 30}, {"abc", 5}, {" 7 ", 7},
                                                              {"", 5},  {"-3", 1},  {"2.5", 5}, {"30", 30}};
    for (const auto& [texto, esperado] : minutos)
        EXPECT_EQ(mcp_page::minutosDaFerramenta(QString::fromUtf8(texto)), esperado) << texto;

    PedidoDeServidorProprio remoto{.nome = u" Docs "_s,
                                   .endereco = u" https://docs.exemplo/mcp "_s,
                                   .token = u" segredo "_s,
                                   .minutos = u"12"_s,
                                   .exclusivo = true,
                                   .permiteProjetoLocal = true,
                                   .permiteProjetoRemoto = true};
    ServidorMcp s = mcp_page::servidorDoPedido(remoto);
    EXPECT_EQ(s.nome, u"Docs"_s);
    EXPECT_EQ(s.url, u"https://docs.exemplo/mcp"_s);
    EXPECT_EQ(s.token, u"segredo"_s);
    // 12 minutes times 60.
    EXPECT_EQ(s.timeoutFerramentaSegundos, 720);
    // Exclusive use stores both project permissions off, whatever the switches showed.
    EXPECT_TRUE(s.exclusivo);
    EXPECT_FALSE(s.permiteProjetoLocal);
    EXPECT_FALSE(s.permiteProjetoRemoto);
    // The same request without exclusive use lets both permissions through, so it was the
    // exclusive flag that turned them off above.
    remoto.exclusivo = false;
    s = mcp_page::servidorDoPedido(remoto);
    EXPECT_TRUE(s.permiteProjetoLocal);
    EXPECT_TRUE(s.permiteProjetoRemoto);
    // A command takes no address and never a token.
    const PedidoDeServidorProprio local{.comando = u" python3 s.py "_s, .token = u"segredo"_s};
    s = mcp_page::servidorDoPedido(local);
    EXPECT_EQ(s.comando, u"python3 s.py"_s);
    EXPECT_TRUE(s.url.isEmpty());
    EXPECT_TRUE(s.token.isEmpty());
    // No minutes were given, so the default of 5 applies and gives 300 seconds.
    EXPECT_EQ(s.timeoutFerramentaSegundos, 300);
}

TEST(MeusServidoresMcp, APlainHttpServerIsSavedThenWarnedAboutAndTakesItsCategory) {
    Registro r;
    QList<std::pair<QString, QString>> categorias;
    McpPage::Servicos s = r.servicos();
    // Replaces the category callback before the page is built. The parameters are taken by value
    // because a coroutine may outlive the arguments of its caller.
    s.definirCategoria = [&categorias](QString slug, QString categoria) -> QCoro::Task<> {
        categorias.append({slug, categoria});
        co_return;
    };
    McpPage pagina(s);
    pagina.adicionarPedido(PedidoDeServidorProprio{
        .nome = u"Docs"_s, .endereco = u"http://docs.exemplo/mcp"_s, .utilidade = true});
    // Waits for the category, not for the server: by the time the category is set the server must
    // already have been added, which the next check confirms without another wait.
    ASSERT_TRUE(apoio::girarAte([&] { return !categorias.isEmpty(); }));
    ASSERT_EQ(r.adicionados.size(), 1);
    EXPECT_EQ(r.adicionados.first().url, u"http://docs.exemplo/mcp"_s);
    // The outer parentheses keep the comma between the braces from being read as a separator of
    // macro arguments.
    EXPECT_EQ(categorias.first(), (std::pair{u"docs"_s, u"utilidade"_s}));
    ASSERT_TRUE(
        apoio::girarAte([&] { return pagina.textoDoEstado().startsWith(u"Este endereço é http: "_s); }));
    // With a token the same address is refused and nothing is added.
    pagina.adicionarPedido(PedidoDeServidorProprio{
        .nome = u"Docs 2"_s, .endereco = u"http://docs.exemplo/mcp"_s, .token = u"t"_s});
    // Checked with no wait: the refusal is expected before adicionarPedido returns, and so before
    // anything could be stored.
    EXPECT_TRUE(pagina.textoDoEstado().startsWith(u"Com token, o endereço precisa ser https — "_s));
    EXPECT_EQ(r.adicionados.size(), 1);
    // To this machine it is taken without a warning, as "sistema" by default.
    pagina.adicionarPedido(
        PedidoDeServidorProprio{.nome = u"Local"_s, .endereco = u"http://localhost:9000/mcp"_s});
    // Two entries, not three: the refused server left no category behind either.
    ASSERT_TRUE(apoio::girarAte([&] { return categorias.size() == 2; }));
    EXPECT_EQ(categorias.last(), (std::pair{u"local"_s, u"sistema"_s}));
    // The whole text is compared, so an http warning in its place would fail.
    ASSERT_TRUE(apoio::girarAte([&] { return pagina.textoDoEstado() == u"Servidor adicionado: Local"_s; }));
}

// The command carries a key and the address a token. The sheet must still tell where the server
// runs, so the readable start of the command stays while the secret goes.
TEST(MeusServidoresMcp, TheSheetSearchesTheToolsAndNeverShowsASecretOfWhereItRuns) {
    const auto ferramenta = [](const char* nome, const char* descricao) {
        FerramentaMcp f;
        f.nome = QString::fromUtf8(nome);
        f.descricao = QString::fromUtf8(descricao);
        return f;
    };
    FichaDoServidorMcp::Conteudo c;
    c.servidor = servidor(u"Banco"_s, u"npx -y banco-mcp --api-key sk-live-0123456789abcdefghijklmnop"_s);
    c.servidor.exclusivo = true;
    // Turned off so that "Projeto remoto" is missing from the labels. The local permission is left
    // at its default, which is why "Projeto local" is expected there.
    c.servidor.permiteProjetoRemoto = false;
    c.ferramentas = {ferramenta("listar_tabelas", "Mostra as tabelas"),
                     ferramenta("consultar", "Roda um SELECT"), ferramenta("getUserInfo", "")};
    c.categoria = u"utilidade"_s;
    c.adicionais = {Json{{"nome", "Relatórios"}, {"ligada", true}}};
    QWidget janela;
    janela.resize(900, 800);
    FichaDoServidorMcp ficha(c, nullptr, &janela);
    // Gives "(nada)" when there is no such label, so an absent label does not pass for an empty
    // one.
    const auto texto = [&](const QString& nome) {
        auto* l = ficha.findChild<QLabel*>(nome);
        return l ? l->text() : u"(nada)"_s;
    };
    EXPECT_EQ(texto(u"ficha-total"_s), u"3 ferramentas"_s);
    EXPECT_EQ(texto(u"ficha-contagem"_s), u"O que ele sabe fazer (3)"_s);
    // The title is made from the name: getUserInfo is split at its capitals and set in lower case
    // after the first letter.
    EXPECT_EQ(texto(u"mcp-ferramenta-titulo-getUserInfo"_s), u"Get user info"_s);
    EXPECT_FALSE(texto(u"ficha-onde-texto"_s).contains(u"sk-live"_s))
        << texto(u"ficha-onde-texto"_s).toStdString();
    EXPECT_TRUE(texto(u"ficha-onde-texto"_s).startsWith(u"npx -y banco-mcp"_s));
    QStringList etiquetas;
    for (QLabel* l : ficha.findChild<QWidget*>(u"ficha-etiquetas"_s)->findChildren<QLabel*>(u"texto"_s))
        etiquetas << l->text();
    EXPECT_EQ(etiquetas, (QStringList{u"Utilidade"_s, u"Uso exclusivo"_s, u"Projeto local"_s}));
    EXPECT_NE(ficha.findChild<QPushButton*>(u"recurso-opcional"_s), nullptr);
    // The search runs over title, name and description; the header still counts them all.
    auto* busca = ficha.findChild<QLineEdit*>(u"ficha-busca"_s);
    ASSERT_NE(busca, nullptr);
    // Trimmed and matched in any case: " select " finds "Roda um SELECT", the description of
    // consultar.
    busca->setText(u" select "_s);
    EXPECT_EQ(ficha.ferramentasMostradas(), QStringList{u"consultar"_s});
    // The name getUserInfo has no space in it, so this match can come from the title alone.
    busca->setText(u"user info"_s);
    EXPECT_EQ(ficha.ferramentasMostradas(), QStringList{u"getUserInfo"_s});
    busca->setText(u"nada disso"_s);
    EXPECT_TRUE(ficha.ferramentasMostradas().isEmpty());
    EXPECT_EQ(texto(u"ficha-contagem"_s), u"O que ele sabe fazer (0)"_s);
    EXPECT_NE(ficha.findChild<QLabel*>(u"ficha-sem-ferramentas"_s), nullptr);
    EXPECT_EQ(texto(u"ficha-total"_s), u"3 ferramentas"_s);

    // An address's token, a server with no tools, and another computer's process.
    ServidorMcp remoto = servidor(u"Docs"_s, QString(), u"https://docs.exemplo/mcp?token=abc123segredo"_s);
    EXPECT_FALSE(ficha_do_servidor_mcp::ondeRoda(remoto).contains(u"abc123segredo"_s));
    FichaDoServidorMcp::Conteudo vazio;
    vazio.servidor = remoto;
    FichaDoServidorMcp semFerramentas(vazio, nullptr, &janela);
    // With no tools there is nothing to search, so the field is not created at all; the empty
    // notice takes its place.
    EXPECT_EQ(semFerramentas.findChild<QLineEdit*>(u"ficha-busca"_s), nullptr);
    EXPECT_NE(semFerramentas.findChild<QLabel*>(u"ficha-sem-ferramentas"_s), nullptr);
    ServidorMcp referencia = servidor(u"Ref"_s);
    referencia.referenciaLocal = true;
    EXPECT_EQ(ficha_do_servidor_mcp::ondeRoda(referencia),
              u"O comando permanece somente no computador de origem."_s);
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        FichaDoServidorMcp vista(c, nullptr, &janela);
        vista.show();
        // The condition never holds, so this simply lets the event loop run for a moment and the
        // sheet lay itself out and paint before the capture.
        apoio::girarAte([] { return false; }, 50);
        apoio::salvarCaptura(&vista, escuro ? u"mcp-ficha-escuro"_s : u"mcp-ficha-claro"_s);
    }
    // The theme belongs to the whole process, so the light one is put back for the tests that
    // follow.
    tema::aplicar(tema::Modo::claro, 1.0);
}

namespace {

// Collects the non-empty texts of all labels below the widget at any depth, hidden ones included,
// so it tells that a text was built and not that it can be seen.
QStringList textosDe(QWidget* raiz) {
    QStringList r;
    for (QLabel* l : raiz->findChildren<QLabel*>())
        if (!l->text().isEmpty()) r << l->text();
    return r;
}

// Waits until a child of the given type exists and is visible, since a window opens some turns of
// the loop after the click. Each turn searches again instead of keeping an old pointer. If the
// wait gives up, the result is what the last search found, which may be null, so callers check it
// before use.
template <typename T> T* esperarJanela(QWidget& janela) {
    T* achado = nullptr;
    apoio::girarAte([&] {
        achado = janela.findChild<T*>();
        return achado && achado->isVisible();
    });
    return achado;
}

} // namespace

TEST(MeusServidoresMcp, TheHeaderCountsTheListedServersAndSaysWhereTheAccountsSyncIs) {
    Registro r;
    ServidorMcp casa = servidor(u"Casa"_s, QString(), u"https://casa.exemplo/mcp"_s);
    // The house server has a reserved slug. It is among the three servers handed to the page, yet
    // the heading must count 2.
    casa.slugGravado = Mcp::kSlugDaCasa;
    r.servidores = {servidor(u"Um"_s, u"um"_s), servidor(u"Dois"_s, QString(), u"https://dois.exemplo/mcp"_s),
                    casa};
    // Captured by reference in the callbacks: the loop below changes these and the page reads them
    // on its next update.
    bool conta = false, sincronizando = false;
    QString erro;
    int pedidos = 0;
    McpPage::Servicos s = r.servicos();
    s.temContaDeSincronia = [&] { return conta; };
    s.sincronizandoMcps = [&] { return sincronizando; };
    s.erroDaSincroniaMcp = [&] { return erro; };
    s.sincronizarMcps = [&]() -> QCoro::Task<> {
        ++pedidos;
        co_return;
    };
    McpPage pagina(s);
    EXPECT_EQ(pagina.findChild<QLabel*>(u"mcp-contagem"_s)->text(), u"2"_s)
        << "the house server is not listed";
    // Fetched once and used in all the cases, so atualizarServidores has to change these two
    // widgets in place and not build new ones.
    QLabel* nuvem = pagina.findChild<QLabel*>(u"mcp-nuvem"_s);
    QAbstractButton* sincronizar = pagina.findChild<QAbstractButton*>(u"sincronizar-agora"_s);
    struct Caso {
        bool conta, sincronizando;
        const char* erro;
        const char* icone;
        const char* dica;
        bool botao;
    };
    const std::vector<Caso> casos = {
        {false, false, "", "nuvemRiscada", "Entre na conta para sincronizar MCPs remotos.", false},
        // Without an account the failure of an earlier one does not matter.
        {false, false, "antiga", "nuvemRiscada", "Entre na conta para sincronizar MCPs remotos.", false},
        {true, false, "<b>Tempo</b> esgotado", "nuvemRiscada",
         "Não foi possível sincronizar agora: <b>Tempo</b> esgotado", true},
        {true, true, "", "nuvemSync", "Sincronizando MCPs da conta…", false},
        {true, false, "", "nuvemCheck", "MCPs remotos sincronizados com a sua conta.", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.dica);
        conta = c.conta;
        sincronizando = c.sincronizando;
        erro = QString::fromUtf8(c.erro);
        pagina.atualizarServidores();
        EXPECT_EQ(nuvem->property("icone").toString(), QString::fromUtf8(c.icone));
        // A failure from the server is shown as plain text.
        EXPECT_EQ(nuvem->toolTip(), componentes::dicaLiteral(QString::fromUtf8(c.dica)));
        // The page is never shown, so isVisible would be false for everything; isHidden tells
        // whether the button itself was hidden.
        EXPECT_EQ(!sincronizar->isHidden(), c.botao);
    }
    // Relies on the last case of the table, which leaves an account, no running sync and no error,
    // so the button is offered. A new case added at the end must leave it so too.
    sincronizar->click();
    EXPECT_TRUE(apoio::girarAte([&] { return pedidos == 1; }));
}

// The load is held halfway by a signal, which makes the state in between steady enough to look at.
// Exactly one of bar, error and heading is expected to show at each stage, until the filter hides
// them all.
TEST(MeusServidoresMcp, AFailedCatalogueOffersARetryAndOnlyTheBarShowsWhileItRuns) {
    Registro r;
    r.loja = ResultadoLojaMcp{{}, u"Não foi possível carregar o catálogo MCP"_s};
    McpPage::Servicos s = r.servicos();
    // While false a load runs straight through, and once true it stops at the signal. Both are
    // captured by reference and declared before the page, so they are still alive whenever a load
    // resumes.
    bool segurar = false;
    SinalDeFim solta;
    s.buscarLoja = [&](QString) -> QCoro::Task<ResultadoLojaMcp> {
        if (segurar) co_await solta.aguardar();
        // Read after the signal, so a held load answers with what loja contains when it is let go.
        ResultadoLojaMcp copia = r.loja;
        co_return copia;
    };
    McpPage pagina(s);
    // Lists the parts not hidden, in a fixed order. The page is never shown, so isHidden is asked
    // and not isVisible.
    const auto visiveis = [&] {
        QStringList v;
        for (const char* nome : {"loja-carregando", "loja-erro", "loja-titulo"})
            if (!pagina.findChild<QWidget*>(QString::fromUtf8(nome))->isHidden())
                v << QString::fromUtf8(nome);
        return v.join(u' ');
    };
    pagina.carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando(); }));
    EXPECT_EQ(visiveis(), u"loja-erro"_s);
    EXPECT_TRUE(textosDe(&pagina).contains(u"Não foi possível carregar o catálogo MCP"_s));
    // The retry: the bar alone while it runs (the failed load left nothing), then the heading.
    segurar = true;
    r.loja = ResultadoLojaMcp{{item(u"agenda"_s, u"Agenda"_s, u"Tempo"_s, false)}, std::nullopt};
    pagina.findChild<QPushButton*>(u"tentar-novamente"_s)->click();
    EXPECT_TRUE(pagina.carregando());
    EXPECT_EQ(visiveis(), u"loja-carregando"_s);
    solta.completar();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina.carregando(); }));
    EXPECT_EQ(visiveis(), u"loja-titulo"_s);
    EXPECT_NE(pagina.findChild<QWidget*>(u"mcp-loja-slim-agenda"_s), nullptr);
    // "ativas" hides the catalogue and its heading.
    pagina.definirBuscaEFiltro(QString(), u"ativas"_s);
    EXPECT_EQ(visiveis(), QString());
}

TEST(MeusServidoresMcp, TheSearchFindsAServerByItsOptionalResources) {
    Registro r;
    r.servidores = {servidor(u"Banco"_s, u"banco"_s), servidor(u"Outro"_s, u"outro"_s)};
    McpPage::Servicos s = r.servicos();
    // "trimestre" stands in the description of one resource and nowhere else. The other resource
    // has no description, and the search must pass over it while the row still counts both: "2
    // opcionais".
    s.adicionaisDe = [](const ServidorMcp& x) {
        return x.nome == u"Banco"
                   ? QList<Json>{Json{{"nome", "Relatórios"}, {"descricao", "Vendas do trimestre"}},
                                 Json{{"nome", "Sem descrição"}}}
                   : QList<Json>{};
    };
    McpPage pagina(s);
    pagina.definirBuscaEFiltro(u"trimestre"_s, u"todos"_s);
    EXPECT_NE(pagina.findChild<QWidget*>(u"mcp-servidor-slim-banco"_s), nullptr);
    EXPECT_EQ(pagina.findChild<QWidget*>(u"mcp-servidor-slim-outro"_s), nullptr);
    EXPECT_EQ(situacaoDe(&pagina, u"banco"_s), u"Desligado · 2 opcionais"_s);
    pagina.definirBuscaEFiltro(u"nada disso"_s, u"todos"_s);
    // When no server matches, a notice takes the place of the list, and the heading counts the
    // servers left by the search, not those configured.
    EXPECT_NE(pagina.findChild<QWidget*>(u"servidores-vazio"_s), nullptr);
    EXPECT_EQ(pagina.findChild<QLabel*>(u"mcp-contagem"_s)->text(), u"0"_s);
}

// The details say what the item is, where it runs and who reviewed it; their action button
// closes them first, so what it opens comes over the page.
TEST(MeusServidoresMcp, AStoreItemsDetailsCloseBeforeItsActionRuns) {
    Registro r;
    ItemDaLojaMcp arquivos = pacote(u"arquivos"_s, u"1.0.0"_s);
    // Markup in the name: as plain text the tags must appear letter by letter, which is how the
    // texts below expect it.
    arquivos.nome = u"<b>Arquivos</b>"_s;
    arquivos.descricao = u"Lê e escreve arquivos numa pasta escolhida."_s;
    arquivos.plataformas = {u"linux"_s, u"macos"_s};
    arquivos.recomendado = true;
    arquivos.requisitos = u"Node 20 ou mais novo."_s;
    arquivos.ferramentas = {FerramentaDaLoja{u"ler"_s, u"Lê um arquivo"_s},
                            FerramentaDaLoja{u"listar"_s, u""_s}};
    arquivos.revisor = u"Equipe"_s;
    ItemDaLojaMcp semPlataforma = item(u"nuvem"_s, u"Nuvem"_s, u"Dados"_s, false);
    // Recommended but without platforms, for the second half, where neither may show.
    semPlataforma.recomendado = true;
    r.loja.itens = {arquivos, semPlataforma};
    QWidget janela;
    janela.resize(900, 800);
    auto* pagina = new McpPage(r.servicos(), &janela);
    pagina->resize(900, 800);
    // The window must be on screen, since esperarJanela waits for a child that is visible.
    janela.show();
    pagina->carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->carregando(); }));
    auto* cartao = pagina->findChild<CartaoDaLojaMcp*>(u"mcp-loja-slim-arquivos"_s);
    ASSERT_NE(cartao, nullptr);
    EXPECT_EQ(cartao->findChild<QLabel*>(u"nome"_s)->textFormat(), Qt::PlainText);
    EXPECT_EQ(cartao->findChild<QLabel*>(u"subtitulo"_s)->text(), u"2 ferramentas"_s);
    cartao->findChild<QAbstractButton*>(u"o-que-faz"_s)->click();
    FichaDaLojaMcp* ficha = esperarJanela<FichaDaLojaMcp>(janela);
    ASSERT_NE(ficha, nullptr);
    const QStringList vistos = textosDe(ficha);
    for (const QString& t :
         {u"<b>Arquivos</b>"_s, u"Lê e escreve arquivos numa pasta escolhida."_s, u"linux"_s, u"macos"_s,
          u"Recomendado"_s, u"Node 20 ou mais novo."_s, arquivos.comando, u"2 ferramentas"_s, u"ler"_s,
          u"Lê um arquivo"_s, u"listar"_s, u"Revisado por Equipe"_s})
        EXPECT_TRUE(vistos.contains(t)) << t.toStdString();
    // Covers each label with text, so a new one added to the details without a plain-text format
    // fails here.
    for (QLabel* l : ficha->findChildren<QLabel*>())
        if (!l->text().isEmpty()) EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        // Destroyed at the end of each pass. The wait below for no FichaDaLojaMcp under the window
        // depends on these being gone as well.
        FichaDaLojaMcp vista(arquivos, true, &janela);
        vista.show();
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::cortados(&vista).isEmpty())
            << apoio::cortados(&vista).join(u" | "_s).toStdString();
        apoio::salvarCaptura(&vista, escuro ? u"mcp_ficha_da_loja_escuro"_s : u"mcp_ficha_da_loja_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    ficha->findChild<QPushButton*>(u"ficha-acao"_s)->click();
    // The item was installed once the details had closed.
    ASSERT_TRUE(apoio::girarAte([&] { return r.adicionados.size() == 1; }));
    EXPECT_EQ(r.adicionados.first().slug(), u"arquivos"_s);
    // The closed details must have left the window before the next ones open; otherwise
    // esperarJanela could find the old ones first.
    EXPECT_TRUE(apoio::girarAte([&] { return !janela.findChild<FichaDaLojaMcp*>(); }));

    // Without platforms neither the chips nor "Recomendado" show; a remote item shows no command.
    pagina->findChild<CartaoDaLojaMcp*>(u"mcp-loja-slim-nuvem"_s)->abrirFicha();
    FichaDaLojaMcp* outra = esperarJanela<FichaDaLojaMcp>(janela);
    ASSERT_NE(outra, nullptr);
    EXPECT_EQ(outra->findChild<QWidget*>(u"ficha-plataformas"_s), nullptr);
    EXPECT_EQ(outra->findChild<QWidget*>(u"ficha-comando"_s), nullptr);
    EXPECT_TRUE(textosDe(outra).contains(u"Revisado por "_s));
    outra->findChild<QPushButton*>(u"ficha-fechar"_s)->click();
    // Still the one from before: opening and closing details adds nothing.
    EXPECT_EQ(r.adicionados.size(), 1);
    delete pagina;
}

// Follows an item through the real form: card, form, install, store. The name may change on the
// way, while slug and version still come from the item, and so does the exclusive flag the form
// starts with.
TEST(MeusServidoresMcp, AnItemThatNeedsSettingUpOpensTheFormFromItAndKeepsItsSlugAndVersion) {
    Registro r;
    ItemDaLojaMcp banco = pacote(u"banco"_s, u"2.1.0"_s);
    banco.nome = u"Banco"_s;
    banco.exigeConfiguracao = true;
    banco.exclusivo = true;
    r.loja.itens = {banco};
    QStringList instalados;
    McpPage::Servicos s = r.servicos();
    s.pedirServidorProprio = &FormularioServidorProprio::pedir;
    // Records the command it receives and returns another one. The server must be stored with the
    // returned path, not with the npx command shown in the form.
    s.instalar = [&](QWidget*, const ItemDaLojaMcp&, const QString& c) -> std::optional<QString> {
        instalados << c;
        return u"'/AS/mcp/banco/2.1.0/node_modules/.bin/banco' --stdio"_s;
    };
    QWidget janela;
    janela.resize(900, 800);
    auto* pagina = new McpPage(s, &janela);
    pagina->resize(900, 800);
    janela.show();
    pagina->carregarLoja();
    ASSERT_TRUE(apoio::girarAte([&] { return !pagina->carregando(); }));
    QAbstractButton* acao =
        pagina->findChild<QWidget*>(u"mcp-loja-slim-banco"_s)->findChild<QAbstractButton*>(u"acao"_s);
    ASSERT_NE(acao, nullptr);
    EXPECT_EQ(acao->toolTip(), u"Configurar"_s);
    acao->click();
    FormularioServidorProprio* f = esperarJanela<FormularioServidorProprio>(janela);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->campoNome()->text(), u"Banco"_s);
    EXPECT_TRUE(f->opcaoComando()->isChecked()) << "an item with a command starts local";
    EXPECT_EQ(f->campoValor()->text(), banco.comando);
    EXPECT_TRUE(f->findChild<QAbstractButton*>(u"exclusivo"_s)->isChecked());
    // The slug must stay "banco" after this; one derived again from the new name would make a
    // server the store no longer recognises as its own item.
    f->campoNome()->setText(u"Meu banco"_s);
    QTest::mouseClick(f->botaoContinuar(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return r.adicionados.size() == 1; }));
    // The managed package went through its install; the server keeps the item's slug and version.
    EXPECT_EQ(instalados, QStringList{banco.comando});
    const ServidorMcp& feito = r.adicionados.first();
    EXPECT_EQ(feito.slug(), u"banco"_s);
    EXPECT_EQ(feito.nome, u"Meu banco"_s);
    EXPECT_EQ(feito.versaoCatalogo, u"2.1.0"_s);
    EXPECT_EQ(feito.comando, u"'/AS/mcp/banco/2.1.0/node_modules/.bin/banco' --stdio"_s);
    EXPECT_TRUE(feito.exclusivo);
    delete pagina;
}

// Edits one server three times: a new name, a change from address to command, and a new time
// limit. Registro does not apply what it records, so after the first and second edit the result is
// put back into servidores and the page refreshed before the next begins.
TEST(MeusServidoresMcp, EditingAServerStartsFromItsValuesKeepsItsSlugAndAsksAgainOnlyForANewCommand) {
    Registro r;
    ServidorMcp docs = servidor(u"Docs"_s, QString(), u"https://docs.exemplo/mcp"_s);
    docs.slugGravado = u"docs"_s;
    docs.token = u"segredo"_s;
    // This flag has no field in the form, so it can come through an edit only if it is carried
    // over from the old server.
    docs.tokenNoCofre = true;
    docs.timeoutFerramentaSegundos = 900;
    docs.permiteProjetoLocal = true;
    r.servidores = {docs};
    McpPage::Servicos s = r.servicos();
    s.pedirServidorProprio = &FormularioServidorProprio::pedir;
    s.categoriaDe = [](const QString&) { return u"utilidade"_s; };
    QStringList confirmados;
    // Says yes at once and notes the command, so the length of the list is the number of times the
    // person was asked.
    s.confirmarComando = [&](QWidget*, const ItemDaLojaMcp&, const QString& c) {
        confirmados << c;
        return true;
    };
    QWidget janela;
    janela.resize(900, 800);
    auto* pagina = new McpPage(s, &janela);
    pagina->resize(900, 800);
    janela.show();
    // A tap on the row, away from its controls, opens the sheet; its "Editar" the form.
    const auto editar = [&](const ServidorMcp& x) -> FormularioServidorProprio* {
        // The row on screen now (one rebuilt a moment ago is laid out first).
        QWidget* linha = nullptr;
        // A refresh may leave an old row beside the new one under the same object name, so a
        // visible one with a width is looked for. The pointer is reset on each turn, so a row
        // deleted meanwhile is not kept.
        apoio::girarAte([&] {
            linha = nullptr;
            for (QWidget* w : pagina->findChildren<QWidget*>(u"mcp-servidor-slim-"_s + x.slug()))
                if (w->isVisible() && w->width() > 0) linha = w;
            return linha != nullptr;
        });
        if (!linha) return nullptr;
        QWidget* nome = linha->findChild<QLabel*>(u"nome"_s);
        QTest::mouseClick(linha, Qt::LeftButton, {}, nome->geometry().center());
        FichaDoServidorMcp* ficha = esperarJanela<FichaDoServidorMcp>(janela);
        if (!ficha) return nullptr;
        ficha->findChild<QPushButton*>(u"ficha-editar"_s)->click();
        // The order matters: when no sheet is left the second half is not evaluated, so the
        // pointer is not used after the sheet has been deleted.
        apoio::girarAte([&] { return !janela.findChild<FichaDoServidorMcp*>() || !ficha->isVisible(); });
        return esperarJanela<FormularioServidorProprio>(janela);
    };

    FormularioServidorProprio* f = editar(docs);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->campoNome()->text(), u"Docs"_s);
    EXPECT_TRUE(f->opcaoEndereco()->isChecked());
    EXPECT_EQ(f->campoValor()->text(), u"https://docs.exemplo/mcp"_s);
    EXPECT_EQ(f->campoToken()->text(), u"segredo"_s);
    // 900 seconds shown as minutes; the form works in minutes and the server in seconds, and
    // saving unchanged must give 900 again.
    EXPECT_EQ(f->campoMinutos()->text(), u"15"_s);
    EXPECT_TRUE(f->findChild<QRadioButton*>(u"categoria-utilidade"_s)->isChecked());
    EXPECT_TRUE(f->findChild<QAbstractButton*>(u"permite-local"_s)->isChecked());
    EXPECT_EQ(
        f->findChild<QLabel*>(u"nota-da-conta"_s)->text(),
        u"Entre na sua conta para sincronizar MCPs remotos entre os seus aparelhos. MCP por comando continua "
        u"somente neste computador."_s);
    // A new name keeps the slug: the same server, not a second one.
    f->campoNome()->setText(u"Documentos"_s);
    QTest::mouseClick(f->botaoContinuar(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return r.adicionados.size() == 1; }));
    EXPECT_EQ(r.adicionados[0].slug(), u"docs"_s);
    EXPECT_EQ(r.adicionados[0].nome, u"Documentos"_s);
    EXPECT_EQ(r.adicionados[0].token, u"segredo"_s);
    EXPECT_TRUE(r.adicionados[0].tokenNoCofre);
    EXPECT_EQ(r.adicionados[0].timeoutFerramentaSegundos, 900);
    // An address runs nothing on this computer, so there was no command to ask about.
    EXPECT_TRUE(confirmados.isEmpty());
    r.servidores = {r.adicionados[0]};
    pagina->atualizarServidores();

    // Made local: the address and its token go, and the new command is asked about first.
    f = editar(r.servidores[0]);
    ASSERT_NE(f, nullptr);
    f->opcaoComando()->setChecked(true);
    EXPECT_TRUE(f->campoValor()->text().isEmpty()) << "the address is not taken for a command";
    // Typed by the person and different from what the server had, which is what brings up the
    // question.
    f->campoValor()->setText(u"python3 docs.py"_s);
    QTest::mouseClick(f->botaoContinuar(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return r.adicionados.size() == 2; }));
    EXPECT_EQ(r.adicionados[1].slug(), u"docs"_s);
    EXPECT_EQ(r.adicionados[1].comando, u"python3 docs.py"_s);
    EXPECT_TRUE(r.adicionados[1].url.isEmpty());
    EXPECT_TRUE(r.adicionados[1].token.isEmpty());
    EXPECT_EQ(confirmados, QStringList{u"python3 docs.py"_s});
    r.servidores = {r.adicionados[1]};
    pagina->atualizarServidores();

    // The same command kept: no new yes is asked.
    f = editar(r.servidores[0]);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->campoValor()->text(), u"python3 docs.py"_s);
    // 3 minutes become 180 seconds while the command stays as it was, so the list of questions
    // must still hold one entry.
    f->campoMinutos()->setText(u"3"_s);
    QTest::mouseClick(f->botaoContinuar(), Qt::LeftButton);
    ASSERT_TRUE(apoio::girarAte([&] { return r.adicionados.size() == 3; }));
    EXPECT_EQ(r.adicionados[2].timeoutFerramentaSegundos, 180);
    EXPECT_EQ(confirmados.size(), 1);

    // What a person sees, light and dark: the page with its header, rows and a card.
    ServidorMcp caiu = servidor(u"Caiu"_s, QString(), u"https://caiu.exemplo/mcp"_s);
    caiu.slugGravado = u"caiu"_s;
    r.servidores << caiu;
    r.estados = {{u"docs"_s, EstadoMcp::pronto}, {u"caiu"_s, EstadoMcp::erro}};
    FerramentaMcp uma;
    uma.nome = u"buscar"_s;
    // The same tool twice is enough, as it is the count that shows on the row.
    r.ferramentas = {{u"docs"_s, {uma, uma}}};
    ItemDaLojaMcp futuro = item(u"agenda"_s, u"Agenda"_s, u"Tempo"_s, false);
    futuro.estadoDeclarado = u"em_implementacao"_s;
    r.loja.itens = {pacote(u"x"_s, u"1.0.0"_s), futuro};
    // A fresh set of callbacks, without the confirmation and category ones above; the account is
    // on, so the header has its sync state to show.
    McpPage::Servicos vistos = r.servicos();
    vistos.pedirServidorProprio = &FormularioServidorProprio::pedir;
    vistos.temContaDeSincronia = [] { return true; };
    vistos.sincronizarMcps = []() -> QCoro::Task<> { co_return; };
    for (const bool escuro : {false, true}) {
        tema::aplicar(escuro ? tema::Modo::escuro : tema::Modo::claro, 1.0);
        McpPage vista(vistos);
        vista.resize(760, 560);
        vista.show();
        vista.carregarLoja();
        apoio::girarAte([&] { return !vista.carregando(); });
        // Loading is over by now; this gives the page some turns to lay out its rows and cards
        // before it is checked and captured.
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::cortados(&vista).isEmpty())
            << apoio::cortados(&vista).join(u" | "_s).toStdString();
        apoio::salvarCaptura(&vista,
                             escuro ? u"mcp_meus_servidores_escuro"_s : u"mcp_meus_servidores_claro"_s);
        FormularioServidorProprio form(OrigemDoFormulario{.servidor = r.servidores[0], .comConta = true});
        form.show();
        apoio::girarAte([] { return false; }, 50);
        EXPECT_TRUE(apoio::cortados(&form).isEmpty()) << apoio::cortados(&form).join(u" | "_s).toStdString();
        apoio::salvarCaptura(&form,
                             escuro ? u"mcp_editar_servidor_escuro"_s : u"mcp_editar_servidor_claro"_s);
    }
    tema::aplicar(tema::Modo::claro, 1.0);
    delete pagina;
}

// Three answers to the same dialog: the old name with spaces, blanks, and a new name with spaces.
// Trimming comes before the comparison, so "  Docs  " counts as unchanged, and just the third
// reaches renomear, as "Documentos".
TEST(MeusServidoresMcp, RenamingTakesTheTrimmedNameAndCallsNothingForTheSameOrAnEmptyOne) {
    Registro r;
    ServidorMcp docs = servidor(u"Docs"_s, u"docs"_s);
    r.servidores = {docs};
    QStringList pedidos, renomeados;
    // Captured by reference, so each pass of the loop can set the next answer before asking.
    QString resposta;
    McpPage::Servicos s = r.servicos();
    s.pedirNome = [&](QWidget*, QString atual) -> QCoro::Task<std::optional<QString>> {
        pedidos << atual;
        co_return std::optional<QString>(resposta);
    };
    s.renomear = [&](ServidorMcp x, QString nome) -> QCoro::Task<std::optional<ServidorMcp>> {
        renomeados << nome;
        x.nome = nome;
        co_return x;
    };
    McpPage pagina(s);
    for (const QString& dito : {u"  Docs  "_s, u"   "_s, u" Documentos "_s}) {
        resposta = dito;
        pagina.renomearServidor(docs);
        // The first two answers should cause no call, so there is nothing to wait for; a fixed
        // spin gives a wrong call the time to appear.
        apoio::girarAte([] { return false; }, 20);
    }
    // The same docs is passed each time and keeps its name, so the dialog starts from "Docs" in
    // all three passes.
    EXPECT_EQ(pedidos, (QStringList{u"Docs"_s, u"Docs"_s, u"Docs"_s})) << "the dialog starts from the name";
    EXPECT_EQ(renomeados, QStringList{u"Documentos"_s});
}
