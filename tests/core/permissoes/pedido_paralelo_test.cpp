// The rules a parallel request of the web panel obeys before anything reads it: the known
// operations and their own keys, texts of bounded length without NUL or line breaks, and
// paths that stay inside the work area and out of git's own folder.

#include "core/permissoes/pedido_paralelo.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The code a request is refused with; "" when it is accepted.
QString recusa(const Json& pedido) {
    try {
        PedidoParalelo::ler(pedido);
    } catch (const json::ErroDeFormato& e) {
        return QString::fromUtf8(e.what()).remove(u"FormatException: "_s);
    }
    return {};
}

Json com(Json base, const char* chave, Json valor) {
    base[chave] = std::move(valor);
    return base;
}

const Json kResolver = Json{{"operation", "parallel.git.conflict.resolve"},
                            {"taskId", "p1"},
                            {"path", "src/a.c"},
                            {"content", ""}};

} // namespace

TEST(PedidoParalelo, KeysLengthsAndKinds) {
    const Json commit = Json{{"operation", "parallel.git.commit"}, {"taskId", "p1"}, {"message", "ajusta"}};
    const Json criar = Json{{"operation", "parallel.create"}, {"title", "t"}, {"instruction", "faça"}};
    const struct {
        const char* caso;
        Json pedido;
        QString esperado;
    } casos[] = {
        {"commit válido", commit, u""_s},
        {"projectId é aceito em qualquer operação", com(commit, "projectId", "proj"), u""_s},
        {"chave a mais", com(commit, "extra", 1), u"invalid_parallel_request"_s},
        {"mensagem com quebra de linha", com(commit, "message", "a\nb"), u"invalid_parallel_request"_s},
        {"mensagem com retorno", com(commit, "message", "a\rb"), u"invalid_parallel_request"_s},
        {"taskId com quebra", com(commit, "taskId", "p\n1"), u"invalid_parallel_request"_s},
        {"mensagem em branco", com(commit, "message", "   "), u"invalid_parallel_request"_s},
        {"mensagem não é texto", com(commit, "message", 3), u"invalid_parallel_request"_s},
        {"mensagem com NUL", com(commit, "message", std::string("a\0b", 3)), u"invalid_parallel_request"_s},
        {"falta a mensagem", Json{{"operation", "parallel.git.commit"}, {"taskId", "p1"}},
         u"invalid_parallel_request"_s},
        {"título de 240", com(criar, "title", json::js(QString(240, u'x'))), u""_s},
        {"título de 241", com(criar, "title", json::js(QString(241, u'x'))), u"invalid_parallel_request"_s},
        {"instrução de 20000", com(criar, "instruction", json::js(QString(20'000, u'x'))), u""_s},
        {"instrução de 20001", com(criar, "instruction", json::js(QString(20'001, u'x'))),
         u"invalid_parallel_request"_s},
        {"taskId de 161", com(commit, "taskId", json::js(QString(161, u'p'))), u"invalid_parallel_request"_s},
        {"conteúdo vazio é aceito", kResolver, u""_s},
        {"destination texto", Json{{"operation", "parallel.git.status"}, {"taskId", "p1"}, {"destination", "sim"}},
         u"invalid_parallel_request"_s},
        {"destination ausente", Json{{"operation", "parallel.git.status"}, {"taskId", "p1"}}, u""_s},
        {"destination nulo", Json{{"operation", "parallel.git.status"}, {"taskId", "p1"}, {"destination", nullptr}},
         u""_s},
        {"staged só no diff", Json{{"operation", "parallel.git.status"}, {"taskId", "p1"}, {"staged", true}},
         u"invalid_parallel_request"_s},
        {"operação desconhecida", Json{{"operation", "parallel.git.reset"}, {"taskId", "p1"}},
         u"operation_not_allowed"_s},
        {"operação ausente", Json{{"taskId", "p1"}}, u"operation_not_allowed"_s},
        {"list sem chaves", Json{{"operation", "parallel.list"}}, u""_s},
    };
    for (const auto& c : casos)
        EXPECT_EQ(recusa(c.pedido), c.esperado) << c.caso;
}

TEST(PedidoParalelo, PathsStayInsideTheArea) {
    const struct {
        QString caminho;
        bool aceito;
    } casos[] = {
        {u"src/a.c"_s, true},
        {u"./src/a.c"_s, true},
        {u"src/.gitignore"_s, true},
        {u".GIT./config"_s, false},
        {u"src/.git /x"_s, false},
        {u"a/.Git"_s, false},
        {u"../fora"_s, false},
        {u"a/../../b"_s, false},
        {u"a//b"_s, false},
        {u"/etc/passwd"_s, false},
        {u"\\etc\\passwd"_s, false},
        {u"C:/Windows"_s, false},
        {u"a\\..\\b"_s, false},
        {u"a/b:c"_s, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(recusa(com(kResolver, "path", json::js(c.caminho))),
                  c.aceito ? QString() : u"invalid_parallel_path"_s)
            << c.caminho.toStdString();
}

TEST(PedidoParalelo, ReadOnlySetAndArguments) {
    int leituras = 0;
    for (const QString& op : PedidoParalelo::operacoes())
        if (PedidoParalelo::somenteLeitura(op)) ++leituras;
    EXPECT_EQ(PedidoParalelo::operacoes().size(), 18);
    EXPECT_EQ(leituras, 6);
    const PedidoParalelo p = PedidoParalelo::ler(
        Json{{"operation", "parallel.git.diff"}, {"taskId", " p1 "}, {"staged", true}, {"projectId", "x"}});
    EXPECT_FALSE(p.escreve());
    // Values are kept as received, never rewritten.
    EXPECT_EQ(p.tarefaId(), u" p1 "_s);
    EXPECT_TRUE(p.marcado("staged"));
    EXPECT_FALSE(p.marcado("destination"));
    EXPECT_EQ(json::qs(p.argumentos()["projectId"]), u"x"_s);
    EXPECT_TRUE(PedidoParalelo::ler(Json{{"operation", "parallel.git.abort"}, {"taskId", "p1"}}).escreve());
}
