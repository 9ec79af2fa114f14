// A turn's route end to end through the scripted stream: how long a tool may keep the
// stream silent, where announced tool calls land in the answer, server files, and a
// stop while a tool still runs.

#include "core/app_state/estado_apoio.h"

#include "core/app_state/servicos.h"
#include "core/app_state/turno/guardas_da_rota.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"

#include <QDir>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

class FimDaRota : public TurnoComLinhas {
protected:
    // Starts one turn of `c`; the test drives it to its end.
    void comecar(const Conversation& c, const QString& pedido = u"oi"_s) {
        aguardar(servicos::db().upsertConversation(c));
        Message m = usuario(c.id, pedido, app_state::nowMs());
        aguardar(servicos::db().upsertMessage(m));
        assincrono::soltar(estado().motor().gerar(c, m), u"[teste] "_s);
        girar();
    }
    static void avancar(qint64 ms) {
        relogio::RelogioManual::atual()->avancar(ms);
        girar();
    }
    bool ocupada(const QString& id) const { return estado().sessoesDoTurno().conversaOcupada(id); }
};

TEST_F(FimDaRota, AToolInProgressKeepsTheStreamAliveForThreeIdleLimitsThenFailsIt) {
    auto nunca = std::make_shared<Portao>();
    transporte->passos = {evento(LlmEvent::delta(u"Vou gravar."_s)),
                          evento(LlmEvent::escrevendo(u"a.txt"_s, u"escrever_arquivo"_s, 3)), espera(nunca)};
    comecar(nova(u"lenta"_s));
    ate([&] {
        const auto s = estado().sessoesDoTurno().sessoes().value(u"lenta"_s);
        return s && !s->ferramentasEmCurso.isEmpty();
    });
    // Text arrived but a tool is in progress: the silence guard stays off.
    avancar(45'000);
    EXPECT_TRUE(ocupada(u"lenta"_s));
    avancar(120'000 - 45'000);
    avancar(120'000);
    EXPECT_TRUE(ocupada(u"lenta"_s)) << "two idle limits with a tool in progress are tolerated";
    avancar(119'999);
    EXPECT_TRUE(ocupada(u"lenta"_s));
    avancar(1);
    ate([&] { return !ocupada(u"lenta"_s); });
    const auto m = assistente(u"lenta"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_TRUE(m->error->contains(u"Uma ferramenta parou de responder. O que já chegou está salvo"_s))
        << m->error->toStdString();
    EXPECT_EQ(m->text(), u"Vou gravar."_s) << "what arrived is kept";
    EXPECT_FALSE(linhas.join(u'\n').contains(u"fechando após silêncio"_s));
    // The announced call stays on the answer as one that never reported back.
    ASSERT_EQ(m->acoes.size(), 1);
    EXPECT_EQ(m->acoes[0].ferramenta(), u"escrever_arquivo"_s);
    EXPECT_FALSE(m->acoes[0].ok());
    EXPECT_EQ(m->acoes[0].aposTexto(), 11);
    nunca->completar();
    girar();
}

TEST_F(FimDaRota, ActionsLandWhereTheirCallsWereAnnouncedAndServerFilesOnce) {
    RespostaFerramenta gravou;
    gravou.id = u"call_9"_s;
    gravou.nome = u"escrever_arquivo"_s;
    gravou.ok = true;
    gravou.rotulo = u"Gravou a.txt"_s;
    RespostaFerramenta leu;
    leu.id = u"call_10"_s;
    leu.nome = u"ler_arquivo"_s;
    leu.ok = true;
    const ArquivoDoServidor relatorio{u"relatorio.pdf"_s, u"https://arquivos.exemplo/r.pdf"_s, u"pronto"_s};
    const ArquivoDoServidor planilha{u"dados.csv"_s, u"https://arquivos.exemplo/d.csv"_s, QString()};
    transporte->passos = {
        evento(LlmEvent::delta(u"Começo"_s)),
        // A file being written is announced provisionally; a second piece keeps its place.
        evento(LlmEvent::escrevendo(u"a.txt"_s, u"escrever_arquivo"_s, 1)),
        evento(LlmEvent::delta(u" e sigo  "_s)),
        evento(LlmEvent::escrevendo(u"a.txt"_s, u"escrever_arquivo"_s, 40)),
        // No announced id matches: the first record of the same tool gives the position…
        evento(LlmEvent::acao(gravou)),
        // …and with none, the trimmed text so far.
        evento(LlmEvent::acao(leu)),
        evento(LlmEvent::arquivosDoServidorProntos({relatorio})),
        evento(LlmEvent::arquivosDoServidorProntos({relatorio, planilha})),
        evento(LlmEvent::done(std::nullopt)),
    };
    // Held here: the idle session leaves the engine once the turn is over.
    const auto s = std::make_shared<SessaoDeConversa>(u"acoes"_s);
    estado().sessoesDoTurno().definirSessaoParaTeste(u"acoes"_s, s);
    comecar(nova(u"acoes"_s));
    ate([&] { return !ocupada(u"acoes"_s); });
    const auto m = assistente(u"acoes"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"completed"_s) << m->error.value_or(QString()).toStdString();
    ASSERT_EQ(m->acoes.size(), 2);
    EXPECT_EQ(m->acoes[0].ferramenta(), u"escrever_arquivo"_s);
    EXPECT_EQ(m->acoes[0].aposTexto(), 6);
    EXPECT_EQ(m->acoes[0].rotulo(), u"Gravou a.txt"_s);
    EXPECT_EQ(m->acoes[1].ferramenta(), u"ler_arquivo"_s);
    EXPECT_EQ(m->acoes[1].aposTexto(), 13);
    EXPECT_EQ(m->acoes[1].rotulo(), u"ler_arquivo"_s) << "without a label the tool's name";

    QList<ContentPart> arquivos;
    for (const ContentPart& p : m->parts)
        if (p.type() == u"arquivo_remoto") arquivos << p;
    ASSERT_EQ(arquivos.size(), 2);
    EXPECT_EQ(arquivos[0].text(), relatorio.url);
    EXPECT_EQ(arquivos[0].nome(), u"relatorio.pdf"_s);
    EXPECT_EQ(arquivos[0].motivo(), u"pronto"_s);
    EXPECT_EQ(arquivos[0].storage(), u"remoto"_s);
    EXPECT_EQ(arquivos[1].text(), planilha.url);
    EXPECT_EQ(m->text(), u"Começo e sigo"_s);
    // Nothing announced outlives the route.
    EXPECT_TRUE(s->ferramentasEmCurso.isEmpty());
    EXPECT_TRUE(s->ferramentasIntercaladas.isEmpty());
    EXPECT_FALSE(s->escrevendoAgora);
    EXPECT_FALSE(s->encerrarFerramentas);
}

// A vendor runtime that runs a tool through the turn's executor, and whose answer's
// saves wait at a gate, as a slow disk would: the tool (which saves the answer's
// record before it acts) is still running when the person stops the turn.
class RuntimeComFerramentaPresa : public TransporteRoteirizado {
public:
    std::shared_ptr<Portao> disco = std::make_shared<Portao>();
    std::shared_ptr<Portao> fluxo = std::make_shared<Portao>();
    bool chamou = false;

    QCoro::AsyncGenerator<LlmEvent> chat(QString, QList<OutMessage>, QString, ChatOptions opcoes,
                                         ProviderProfile, QList<FerramentaSpec>, std::optional<QString>,
                                         std::optional<double>) override {
        return rodar(std::move(opcoes), disco, fluxo, &chamou);
    }

private:
    static QCoro::AsyncGenerator<LlmEvent> rodar(ChatOptions opcoes, std::shared_ptr<Portao> disco,
                                                 std::shared_ptr<Portao> fluxo, bool* chamou) {
        const auto sessao = AppState::instance().sessoesDoTurno().sessoes().value(u"presa"_s);
        auto lento = [disco]() -> QCoro::Task<> { co_await disco->aguardar(); };
        assincrono::soltar(sessao->filaDePersistencia.encadear(lento), u"[teste] "_s);
        PedidoFerramenta p;
        p.id = u"call_1"_s;
        p.nome = u"escrever_arquivo"_s;
        p.argumentos = Json{{"caminho", "a.txt"}, {"conteudo", "oi"}};
        auto correr = [](QCoro::Task<RespostaFerramenta> t) -> QCoro::Task<> {
            try {
                co_await std::move(t);
            } catch (...) {
                // The vendor runtime would report it; the test looks at the answer.
            }
        };
        assincrono::soltar(correr(opcoes.executarFerramentaDoRuntime(p)), u"[teste] "_s);
        *chamou = true;
        co_yield LlmEvent::escrevendo(u"a.txt"_s, u"escrever_arquivo"_s, 1);
        if (opcoes.cancelamento) opcoes.cancelamento->ouvir([fluxo] { fluxo->completar(); });
        co_await fluxo->aguardar();
    }
};

TEST_F(FimDaRota, AToolStillRunningFiveSecondsAfterAStopFailsTheRoute) {
    const QString raiz = pasta.path() + u"/projeto"_s;
    QDir().mkpath(raiz);
    Projeto projeto;
    projeto.nome = u"app"_s;
    projeto.caminho = raiz;
    servicos::projetos().registrar(projeto);
    auto runtime = std::make_shared<RuntimeComFerramentaPresa>();
    registry::substituirParaTeste([runtime](const ProviderProfile&) { return runtime; });
    Conversation c = nova(u"presa"_s);
    c.projeto = u"app"_s;
    comecar(c, u"crie a.txt"_s);
    ate([&] {
        const auto s = estado().sessoesDoTurno().sessoes().value(u"presa"_s);
        return runtime->chamou && s && !s->ferramentasEmCurso.isEmpty();
    });

    estado().sessoesDoTurno().pararEm(u"presa"_s, false);
    avancar(app_state::kEsperaDoFechamentoMs - 1);
    EXPECT_TRUE(ocupada(u"presa"_s)) << "the closing waits for the tool";
    avancar(1);
    // The saves go on again; the late tool result is refused and the turn ends.
    runtime->disco->completar();
    ate([&] { return !ocupada(u"presa"_s); });
    const auto m = assistente(u"presa"_s);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->status, u"failed"_s);
    EXPECT_TRUE(m->error.value_or(QString()).contains(u"checkpoint_incompleto"_s))
        << m->error.value_or(QString()).toStdString();
}

} // namespace
