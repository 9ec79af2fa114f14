/*
 * Runs the hook catalogue against its real file and an event bus. A save is checked, written to
 * the file and then shown on the bus, which holds only enabled hooks; a load takes the same path
 * from the file and empties both list and bus when the file can't be accepted. The fixture deletes
 * the file and its set-aside copies around each test, because they would otherwise carry over to
 * the next one.
 */
#include "core/hooks_lumora/hooks_lumora.h"

#include "apoio/tarefa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using apoio::aguardar;

namespace {

// Each case's catalogue on a bus of its own.
class CatalogoDeHooks : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(c().arquivoParaTeste());
        limparCopias();
    }
    void TearDown() override {
        QFile::remove(c().arquivoParaTeste());
        limparCopias();
    }
    EventosLumora& barramento() { return _barramento; }
    CatalogoHooksLumora& c() { return _catalogo; }
    // Matches on the prefix alone, since what follows ".corrupt-" differs from copy to copy.
    QStringList copias() {
        const QFileInfo f(c().arquivoParaTeste());
        return QDir(f.absolutePath()).entryList({f.fileName() + u".corrupt-*"_s}, QDir::Files);
    }
    void limparCopias() {
        const QFileInfo f(c().arquivoParaTeste());
        for (const QString& n : copias())
            QFile::remove(QDir(f.absolutePath()).filePath(n));
    }
    // Creates the folder first, as a test may write before the catalogue ever has. The file closes
    // when f goes out of scope, so the bytes are on disk before a load that follows.
    void escrever(const QByteArray& texto) {
        QDir().mkpath(QFileInfo(c().arquivoParaTeste()).absolutePath());
        QFile f(c().arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    // Parses the file itself, so a test sees what a later start would load and not what the
    // catalogue holds in memory. It uses EXPECT because ASSERT needs a function that returns void.
    Json noDisco() {
        QFile f(c().arquivoParaTeste());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return json::ler(f.readAll());
    }
    // Hooks start disabled, so saving one leaves it off the bus until a test sets habilitado.
    static HookLumora hook(const QString& id, TipoAcaoHookLumora acao, QMap<QString, QString> configuracao) {
        HookLumora h;
        h.id = id;
        h.eventos = {TipoEventoLumora::tarefaFalhou};
        h.acao = acao;
        h.configuracao = std::move(configuracao);
        h.habilitado = false;
        return h;
    }
    // Runs the save to its end and turns the exception into its message. A hook that was wrongly
    // accepted yields "(salvo)", which matches no expected error and shows plainly in the failure
    // output.
    static QString falhaDe(QCoro::Task<HookLumora>&& t) {
        try {
            aguardar(std::move(t));
        } catch (...) {
            return hooks_lumora::mensagemDoErro(std::current_exception());
        }
        return u"(salvo)"_s;
    }
    static QStringList idsEm(const EventosLumora& bus) {
        QStringList ids;
        for (const HookLumora& h : bus.hooks())
            ids << h.id;
        return ids;
    }
    QStringList idsNoBarramento() const { return idsEm(_barramento); }

private:
    // Must stay declared before the catalogue, which is built from it: members are constructed in
    // this order and destroyed in reverse, so the bus outlives the catalogue.
    EventosLumora _barramento;
    CatalogoHooksLumora _catalogo{_barramento};
};

TEST_F(CatalogoDeHooks, ReadingAndWritingAHook) {
    struct Caso {
        const char* json;
        const char* erro; // none: read
    } casos[] = {
        {R"({"id":" a1 ","eventos":["promptEnviado","outro","promptEnviado"],"acao":"shell"})", nullptr},
        {R"({"id":"a1","eventos":["PromptEnviado"],"acao":"shell"})", "Hook sem evento válido."},
        {R"({"id":"a1","eventos":[],"acao":"voar"})", "Ação de hook inválida."},
        {R"({"id":"a1","acao":"http"})", "Hook sem evento válido."},
        {R"({"id":"a1","eventos":"teste","acao":"http"})", "\"eventos\" não é uma lista."},
        {R"({"id":"a1","eventos":["teste"],"acao":"http","configuracao":[1]})", "\"configuracao\" não é um objeto."},
    };
    // The first case shows the id trimmed, the unknown event dropped and the repeated one kept
    // once. Event names are case-sensitive, so "PromptEnviado" counts as none. The third case is
    // wrong in both event list and action and reports the action, which fixes the order of the
    // checks. A missing list reads as empty, while a list of the wrong type has its own error.
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.json);
        try {
            const HookLumora h = hooks_lumora::hookDeJson(json::ler(QByteArray(caso.json)));
            EXPECT_EQ(caso.erro, nullptr);
            EXPECT_EQ(h.id, u"a1"_s);
            EXPECT_EQ(h.eventos, QList<TipoEventoLumora>{TipoEventoLumora::promptEnviado});
        } catch (const std::exception& e) {
            // Has to stop the test here: building a std::string from a null erro on the next line
            // would be undefined behaviour.
            ASSERT_NE(caso.erro, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), std::string("FormatException: ") + caso.erro);
        }
    }

    const HookLumora lido = hooks_lumora::hookDeJson(json::ler(QByteArray(
        R"({"habilitado":"true","projeto_id":" p ","acao":"notificacao","eventos":["teste","checkpoint"],
            "id":"aviso","configuracao":{"texto":"oi","n":3,"nada":null},"permissoes":["x","x","y"]})")));
    // The file holds the text "true", not a JSON true, and only the latter enables a hook.
    EXPECT_FALSE(lido.habilitado);
    // Configuration values all become text: null turns into "null" and 3 into "3". They are
    // written back as strings, sorted by key as QMap keeps them.
    EXPECT_EQ(lido.configuracao.value(u"nada"_s), u"null"_s);
    EXPECT_EQ(lido.configuracao.value(u"n"_s), u"3"_s);
    // Keys in the file's order, the empty ones left out.
    EXPECT_EQ(json::texto(hooks_lumora::hookParaJson(lido)),
              uR"({"id":"aviso","eventos":["teste","checkpoint"],"acao":"notificacao","configuracao":{"n":"3","nada":"null","texto":"oi"},"permissoes":["x","y"],"projeto_id":"p","habilitado":false})"_s);
    // Reading accepts an mcp hook even when enabled; it is saving that refuses the action.
    EXPECT_TRUE(hooks_lumora::hookDeJson(json::ler(QByteArray(
                                             R"({"id":"a1","eventos":["teste"],"acao":"mcp","habilitado":true})")))
                    .habilitado);
}

TEST_F(CatalogoDeHooks, SavingChecksWritesFirstAndReplacesInPlace) {
    const struct {
        HookLumora hook;
        QString erro;
    } recusas[] = {
        {hook(u"via-mcp"_s, TipoAcaoHookLumora::mcp, {}), u"Ação sem executor disponível: mcp."_s},
        {hook(u"agente1"_s, TipoAcaoHookLumora::agente, {}), u"Ação sem executor disponível: agente."_s},
        {[] {
             HookLumora h = hook(u"sem-evento"_s, TipoAcaoHookLumora::notificacao, {});
             h.eventos.clear();
             return h;
         }(),
         u"Escolha ao menos um evento."_s},
        {hook(u"A!"_s, TipoAcaoHookLumora::notificacao, {}), u"ID de hook inválido."_s},
        {hook(u"web"_s, TipoAcaoHookLumora::http, {{u"url"_s, u"http://exemplo.com/x"_s}}),
         u"Hook de HTTP exige uma URL https."_s},
        {hook(u"web"_s, TipoAcaoHookLumora::http, {{u"url"_s, u"https://"_s}}), u"Hook de HTTP exige uma URL https."_s},
        {hook(u"cmd"_s, TipoAcaoHookLumora::shell, {{u"comando"_s, u"   "_s}}),
         u"Hook de comando precisa de um comando."_s},
    };
    for (const auto& r : recusas)
        EXPECT_EQ(falhaDe(c().salvar(r.hook)), r.erro);
    // SetUp removed the file, so it could exist only if a refused save had written it.
    EXPECT_FALSE(QFile::exists(c().arquivoParaTeste()));
    EXPECT_TRUE(c().itens().isEmpty());

    int avisos = 0;
    // Ends the connection when it is destroyed, which happens before avisos goes away. The
    // catalogue lives on in the fixture and could otherwise signal into a dead counter.
    QObject contexto;
    QObject::connect(&c(), &CatalogoHooksLumora::mudou, &contexto, [&] { ++avisos; });
    aguardar(c().salvar(hook(u"primeiro"_s, TipoAcaoHookLumora::notificacao, {{u"texto"_s, u"a"_s}})));
    aguardar(c().salvar(hook(u"segundo"_s, TipoAcaoHookLumora::shell, {{u"comando"_s, u"make"_s}})));
    aguardar(c().salvar(hook(u"terceiro"_s, TipoAcaoHookLumora::http, {{u"url"_s, u" https://h.example/x "_s}})));
    // Reuses the id "segundo", so this save replaces the second entry instead of adding a fourth.
    HookLumora outro = hook(u"segundo"_s, TipoAcaoHookLumora::shell, {{u"comando"_s, u"make test"_s}});
    outro.habilitado = true;
    aguardar(c().salvar(outro));
    // Three new hooks and one replacement give one signal each. The refusals ran before the
    // connection was made.
    EXPECT_EQ(avisos, 4);
    const Json disco = noDisco();
    EXPECT_EQ(disco["schema"], "lumora.hooks.v1");
    ASSERT_EQ(disco["hooks"].size(), 3u);
    EXPECT_EQ(disco["hooks"][1]["id"], "segundo");
    EXPECT_EQ(disco["hooks"][1]["configuracao"]["comando"], "make test");
    // Only the replaced hook is enabled, so it alone is on the bus, while idsDisponiveis also
    // counts the disabled ones.
    EXPECT_EQ(idsNoBarramento(), QStringList{u"segundo"_s});
    EXPECT_EQ(c().idsDisponiveis(), (QSet<QString>{u"primeiro"_s, u"segundo"_s, u"terceiro"_s}));

    // Switching and removing follow the file; an unknown id is a state error.
    aguardar(c().definirHabilitado(u"primeiro"_s, true));
    // The bus follows the file's order, not the order of enabling: "primeiro" was switched on last
    // and still comes first.
    EXPECT_EQ(idsNoBarramento(), (QStringList{u"primeiro"_s, u"segundo"_s}));
    EXPECT_EQ(noDisco()["hooks"][0]["habilitado"], true);
    try {
        aguardar(c().definirHabilitado(u"nenhum"_s, true));
        ADD_FAILURE() << "switched an unknown hook";
    } catch (...) {
        EXPECT_EQ(hooks_lumora::mensagemDoErro(std::current_exception()), u"Hook não encontrado: nenhum."_s);
    }
    aguardar(c().remover(u"segundo"_s));
    // Removing an unknown id passes quietly, unlike switching one; an exception here would fail
    // the test.
    aguardar(c().remover(u"nenhum"_s));
    EXPECT_EQ(idsNoBarramento(), QStringList{u"primeiro"_s});
    EXPECT_EQ(noDisco()["hooks"].size(), 2u);

    // A second start reads the same catalogue back onto its own bus.
    EventosLumora outroBarramento;
    CatalogoHooksLumora relido(outroBarramento);
    aguardar(relido.carregar());
    ASSERT_EQ(relido.itens().size(), 2);
    // The spaces around the address pass the https check and are stored as given, not trimmed.
    EXPECT_EQ(relido.itens()[1].configuracao.value(u"url"_s), u" https://h.example/x "_s);
    EXPECT_EQ(idsEm(outroBarramento), QStringList{u"primeiro"_s});
}

TEST_F(CatalogoDeHooks, AnUnreadableFileIsCopiedAsideAndLeavesTheCatalogueEmpty) {
    const QByteArray valido =
        R"({"schema":"lumora.hooks.v1","hooks":[{"id":"bom","eventos":["teste"],"acao":"notificacao","habilitado":true}]})";
    // In turn: another schema, text that isn't JSON, a repeated id, an unknown action and a list
    // that is an object. One bad entry rejects the whole file.
    const QByteArray casos[] = {
        R"({"schema":"lumora.hooks.v2","hooks":[]})",
        "{não é json",
        R"({"schema":"lumora.hooks.v1","hooks":[{"id":"x1","eventos":["teste"],"acao":"shell"},{"id":"x1","eventos":["teste"],"acao":"shell"}]})",
        R"({"schema":"lumora.hooks.v1","hooks":[{"id":"x1","eventos":["teste"],"acao":"voar"}]})",
        R"({"schema":"lumora.hooks.v1","hooks":{}})",
    };
    for (const QByteArray& texto : casos) {
        SCOPED_TRACE(texto.toStdString());
        // Loads a good catalogue with an enabled hook first, so that the empty list and bus below
        // prove that the failed load cleared them.
        escrever(valido);
        aguardar(c().carregar());
        ASSERT_EQ(c().itens().size(), 1);
        // Starts the count afresh, so the single copy expected below belongs to this round.
        limparCopias();
        escrever(texto);
        aguardar(c().carregar());
        EXPECT_TRUE(c().itens().isEmpty());
        EXPECT_TRUE(idsNoBarramento().isEmpty());
        ASSERT_EQ(copias().size(), 1);
        EXPECT_TRUE(copias()[0].startsWith(u"catalogo.json.corrupt-"_s));
        QFile f(c().arquivoParaTeste());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), texto); // the file itself stays
    }
    // Entries that are not objects are skipped; no file is an empty catalogue.
    escrever(R"({"schema":"lumora.hooks.v1","hooks":[1,"x",{"id":"bom","eventos":["teste"],"acao":"shell"}]})");
    aguardar(c().carregar());
    // Only the object is left of three entries. An object with a wrong field would have rejected
    // the file instead.
    EXPECT_EQ(c().itens().size(), 1);
    QFile::remove(c().arquivoParaTeste());
    aguardar(c().carregar());
    EXPECT_TRUE(c().itens().isEmpty());
}

// A hand-edited file is not trusted: an enabled hook whose id the bus refuses is skipped (the
// start goes on), an http hook to a clear address or a shell hook without a command never runs,
// and an enabled mcp hook is registered and answers that no executor runs it.
TEST_F(CatalogoDeHooks, EnabledHooksFromAHandEditedFile) {
    escrever(R"({"schema":"lumora.hooks.v1","hooks":[
        {"id":"X","eventos":["teste"],"acao":"notificacao","habilitado":true},
        {"id":"claro","eventos":["teste"],"acao":"http","configuracao":{"url":"http://10.0.0.1/x"},"habilitado":true},
        {"id":"vazio","eventos":["teste"],"acao":"shell","habilitado":true},
        {"id":"via-mcp","eventos":["teste"],"acao":"mcp","habilitado":true},
        {"id":"seguro","eventos":["teste"],"acao":"http","configuracao":{"url":"https://h.example/x"},"habilitado":true}]})");
    aguardar(c().carregar());
    EXPECT_EQ(c().itens().size(), 5);
    // The list keeps all five hooks as read, but only two reach the bus, in file order.
    EXPECT_EQ(idsNoBarramento(), (QStringList{u"via-mcp"_s, u"seguro"_s}));
    EventoLumora e;
    e.tipo = TipoEventoLumora::teste;
    e.conversaId = u"c1"_s;
    bool rodou = false;
    barramento().registrarExecutor(TipoAcaoHookLumora::http, [&](HookLumora, EventoLumora) -> QCoro::Task<> {
        rodou = true;
        co_return;
    });
    const auto resultados = aguardar(barramento().emitir(Zona{}, e));
    // Both hooks listen for "teste" and each gives a result in bus order. The failure of the mcp
    // hook doesn't stop the http hook after it.
    ASSERT_EQ(resultados.size(), 2);
    EXPECT_EQ(resultados[0].mensagem, u"Executor não disponível para mcp."_s);
    EXPECT_TRUE(resultados[1].concluido);
    EXPECT_TRUE(rodou);
}

} // namespace
