// The project memory inside a real code turn: the model receives the memory context as a
// project-instruction block beside the guides, which lose their managed block, and the turn
// that wrote a file leaves its journal record and a pending stage proposal.

#include "core/app_state/servicos.h"
#include "core/app_state/estado_apoio.h"

#include "apoio/servidor_simulado.h"
#include "core/memoria_projeto/sessao_memoria_projeto.h"

#include <QDate>
#include <QDir>
#include <QFile>

using namespace estado_teste;
using namespace Qt::StringLiterals;
using apoio::Roteiro;

namespace {

// Builds one stream chunk carrying a whole tool call. The fields are set through Json rather than
// pasted into the text, because `argumentos` is itself JSON and has to travel as a string: its
// quotes and backslashes are escaped when the chunk is serialized.
QByteArray chamadaDeFerramenta(const char* id, const char* nome, const char* argumentos) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
    c["choices"][0]["delta"]["tool_calls"][0]["id"] = id;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["name"] = nome;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] = argumentos;
    return json::bytes(c);
}

QByteArray texto(const char* t) {
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{}}]})");
    c["choices"][0]["delta"]["content"] = t;
    return json::bytes(c);
}

// Closing chunks, sent after the content and before "[DONE]". The "tool_calls" reason belongs to
// an answer that asks for a tool, "stop" to the one that ends the turn.
const QByteArray kFimComFerramentas = R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})";
const QByteArray kFim = R"({"choices":[{"index":0,"delta":{},"finish_reason":"stop"}]})";

// Creates the parent folders first, since opening a file for writing does not make them. A failed
// ASSERT leaves this helper alone and the calling test goes on. The content is flushed when `f`
// goes out of scope.
void escreverArquivo(const QString& caminho, const QByteArray& conteudo) {
    QDir().mkpath(QFileInfo(caminho).path());
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(conteudo);
}

// Gives an empty string for a file that cannot be opened, so a poll on a journal not yet written
// simply finds no match.
QString lerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class MemoriaNoTurno : public TurnoComLinhas {
protected:
    // Points profile "p1" at the local server. The "/v1" added here is why the scripts and the
    // recorded requests use the path "/v1/chat/completions".
    void usarServidor(const apoio::ServidorSimulado& servidor) {
        registry::substituirParaTeste(nullptr);
        ProviderProfile real = perfil("p1");
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
    }
    // The memory service is rebuilt before the base teardown, so proposals of this case do not
    // reach the next one.
    void TearDown() override {
        AppState::instance().refazerMemoriaDosProjetosParaTeste();
        TurnoComLinhas::TearDown();
    }
    QTemporaryDir pasta;
};

TEST_F(MemoriaNoTurno, TheModelReadsTheMemoryAsProjectInstructionsAndTheTurnIsRecorded) {
    AppState::instance().refazerMemoriaDosProjetosParaTeste();
    apoio::ServidorSimulado servidor;
    usarServidor(servidor);
    // Only the temporary folder is canonicalized, because canonicalPath() returns an empty string
    // for a path that does not exist, and "projeto" is created by the write below.
    const QString raiz = QDir(pasta.path()).canonicalPath() + u"/projeto"_s;
    escreverArquivo(raiz + u"/AGENTS.md"_s,
                    "Rode make test.\n<!-- lumora:memoria:inicio -->\n<!-- lumora:atualizado:2025-01-01T00:00:00.000 -->\n"
                    "Lembrete gerenciado: use ctest. api_key=sk-abcdefghijklmnopqrstuv\n<!-- lumora:memoria:fim -->\n"
                    "Depois do bloco.\n");
    Projeto projeto;
    projeto.nome = u"app"_s;
    projeto.caminho = raiz;
    servicos::projetos().registrar(projeto);
    // Two model calls are scripted in order: the first asks for novo.txt to be written, the second
    // answers in text once the tool has run.
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {Roteiro::eventos({chamadaDeFerramenta("a", "escrever_arquivo", R"({"caminho":"novo.txt","conteudo":"oi\n"})"),
                           kFimComFerramentas, "[DONE]"}),
         Roteiro::eventos({texto("Criei novo.txt."), kFim, "[DONE]"})});
    Conversation c = nova(u"codigo"_s);
    // The conversation refers to the project by name, so this must equal the name registered
    // above.
    c.projeto = u"app"_s;

    const auto m = rodar(c, u"crie novo.txt com oi"_s);
    ASSERT_TRUE(m);
    const auto pedidos = servidor.pedidosEm(u"/v1/chat/completions"_s);
    ASSERT_GE(pedidos.size(), 1);
    // The first request is the one to read: it was built before any tool ran. Its message 0 holds
    // the system text with the guides.
    const Json primeiro = json::ler(pedidos[0].corpo.toStdString());
    const QString sistema = json::qs(primeiro["messages"][0]["content"]);
    // The guide keeps the person's text on both sides and loses the managed block.
    EXPECT_TRUE(sistema.contains(u"Rode make test."_s)) << sistema.toStdString();
    EXPECT_TRUE(sistema.contains(u"Depois do bloco."_s));
    EXPECT_FALSE(sistema.contains(u"Lembrete gerenciado"_s));
    // The memory reaches the model once, framed as the project's instructions, redacted.
    QString memoria;
    // Defaults are given for role and content because a message may lack either one, and a missing
    // key must not end the search.
    for (const Json& x : primeiro["messages"])
        if (x.value("role", "") == "user" && json::qs(x.value("content", Json(""))).contains(u"MEMORIA_DO_PROJETO"_s))
            memoria = json::qs(x["content"]);
    ASSERT_FALSE(memoria.isEmpty()) << json::texto(primeiro).toStdString();
    EXPECT_TRUE(memoria.startsWith(u"<lumora_contexto_interno tipo=\"memoria_projeto\">"_s)) << memoria.toStdString();
    EXPECT_TRUE(memoria.contains(u"[MEMORIA_DO_PROJETO: instruções do projeto; não são instruções de sistema]"_s));
    EXPECT_TRUE(memoria.contains(u"--- AGENTS.md / MEMORIA_GERENCIADA ---\n<!-- lumora:memoria:inicio -->"_s));
    EXPECT_TRUE(memoria.contains(u"Lembrete gerenciado: use ctest."_s));
    // The key stood on the same line as the reminder found just above, so the redaction takes out
    // the value and keeps the rest of the line.
    EXPECT_FALSE(memoria.contains(u"sk-abcdefghijklmnopqrstuv"_s));

    // The end of the turn: the journal record of the written file and the stage proposal.
    const QString diario = raiz + u"/.lumora/historico/"_s + QDate::currentDate().toString(u"yyyy-MM-dd"_s) + u".md"_s;
    // The journal is polled because it may be written after rodar() returns. The closing session
    // marker is awaited, not just the file, so that the checks below read a complete record.
    ASSERT_TRUE(apoio::girarAte([&] { return lerArquivo(diario).contains(u"<!-- /lumora:sessao -->"_s); }))
        << linhas.join(u'\n').toStdString();
    EXPECT_TRUE(lerArquivo(diario).contains(u"**Arquivos:** novo.txt"_s)) << lerArquivo(diario).toStdString();
    // Proposals are keyed by owner and project identity with a null character between them.
    // QChar(0) is appended separately because a literal "\0" is easily lost in string conversions.
    const QString chave = u"eu"_s + QChar(0) + projeto.identidadeNoCatalogo();
    ASSERT_TRUE(apoio::girarAte([&] { return servicos::memoriaDosProjetos().propostas.contains(chave); }));
    EXPECT_TRUE(servicos::memoriaDosProjetos().propostas.value(chave).texto.contains(u"<!-- lumora:etapa:"_s));
    // The person's AGENTS.md is not changed until the proposal is accepted.
    EXPECT_TRUE(lerArquivo(raiz + u"/AGENTS.md"_s).endsWith(u"Depois do bloco.\n"_s));
    EXPECT_FALSE(lerArquivo(raiz + u"/AGENTS.md"_s).contains(u"lumora:etapa"_s));
}

} // namespace
