// One tool call of a turn through the cycle's executor: the worker's profile, the
// events a call leaves, the refusals of code mode, the reuse of a confirmed effect and
// image generation against the loopback provider.

#include "core/app_state/estado_apoio.h"
#include "core/app_state/revisao/revisao_de_alteracoes.h"

#include "apoio/repositorio_git.h"
#include "apoio/servidor_simulado.h"
#include "core/app_state/raiz/objetos_da_raiz.h"
#include "core/app_state/servicos.h"
#include "core/app_state/turno/missoes_do_turno.h"
#include "core/app_state/turno/oferta_de_ferramentas.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/turno.h"
#include "core/base/erros.h"
#include "core/checkpoints/checkpoints_comandos.h"
#include "core/eventos_lumora/eventos_lumora.h"
#include "core/ferramentas/leitor_de_pagina.h"
#include "core/permissoes/modo_plano.h"
#include "core/tarefas/retomada_duravel.h"
#include "core/tarefas/tarefas.h"
#include "core/terminal/terminal.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"

#include <QBuffer>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Checks the tool executor at two depths. The first tests build a turn by hand and pass single
// calls to the entry point that the model loop is given, comparing the reply, the recorded events,
// the task's history and the answer's journal. The later ones script a loopback provider, run a
// whole turn, then read the project's files and the stored answer, often undoing the turn
// afterwards. The fixture holds the hand-built turn and the event recorder, and a derived fixture
// adds commands handed to background tasks. Tests that need real HTTP must first drop the scripted
// transport and point the provider profile at the loopback server.
class RodarFerramenta : public TurnoDoDono {
protected:
    // The base fixture goes first because the services must be up before anything connects to
    // them. With `receptor` as the context object, Qt drops the connection when the fixture is
    // destroyed, so the lambda does not outlive the `this` it captures.
    void SetUp() override {
        TurnoDoDono::SetUp();
        QObject::connect(&servicos::eventosLumora(), &EventosLumora::emitido, &receptor,
                         [this](const EventoLumora& e) { eventos << e; });
    }
    // A turn of `c` at its first tool call, its answer "m1" the session's live message.
    std::shared_ptr<Turno> turno(Conversation c) {
        aguardar(servicos::db().upsertConversation(c));
        // `c` is moved into the turn here, so the lines below read the id from `t->conversa`;
        // reading `c.id` after this point would use a moved-from value.
        auto t = std::make_shared<Turno>(std::move(c));
        t->sessao = estado().sessoesDoTurno().sessaoDe(t->conversa.id);
        // Takes whichever profile is first at this moment, so the list must not be empty. A test
        // that changes the profile has to do so before it builds the turn, as the image test does
        // with its base URL.
        t->perfil = estado().provedores().provedores().first();
        t->modelo = u"modelo-a"_s;
        t->textoDoPedido = u"crie o arquivo"_s;
        Message m(u"m1"_s, t->conversa.id, u"assistant"_s, {}, 1, 1);
        m.status = u"streaming"_s;
        t->placeholder = m;
        t->sessao->mensagemId = m.id;
        return t;
    }
    // The call id is derived from the tool name: `ver_tarefas` becomes `c-ver_tarefas`. Two calls
    // to the same tool therefore share an id, whatever their arguments.
    static PedidoFerramenta chamada(const QString& nome, Json argumentos = Json::object()) {
        PedidoFerramenta p;
        p.id = u"c-"_s + nome;
        p.nome = nome;
        p.argumentos = std::move(argumentos);
        return p;
    }
    // Asks for a new loop request on each call and waits for the executor's result. What has to
    // last between two calls is therefore looked up on `t`: its answer, its journal and its
    // protected effects. An exception from the executor comes out of the wait, which `falhaDe` and
    // the image test rely on.
    static RespostaFerramenta executar(const std::shared_ptr<Turno>& t, PedidoFerramenta p) {
        return aguardar(estado().motor().pedidoDoLaco(t).entrada.executar(std::move(p)));
    }
    // The state error's text a call fails with; empty when it did not fail so.
    static QString falhaDe(const std::shared_ptr<Turno>& t, PedidoFerramenta p) {
        // Only `ErroDeEstado` is caught; an exception of an unrelated type leaves the helper and
        // fails the test. An empty result does not mean success, since a reply with `ok` false
        // gives an empty text too.
        try {
            executar(t, std::move(p));
        } catch (const ErroDeEstado& e) {
            return e.mensagem();
        }
        return {};
    }
    // Flattens the task's history into lines so that a whole sequence compares in one assertion.
    // An entry without detail gives two parts, as in `antes_ferramenta | Iniciou ver_tarefas`; one
    // with detail gets a third. An unknown id gives a single explanatory line, so the comparison
    // fails readably instead of dereferencing nothing.
    static QStringList eventosDaTarefa(const QString& id) {
        QStringList r;
        const std::optional<Tarefa> tarefa = servicos::tarefas().porId(id);
        if (!tarefa) return {u"no task "_s + id};
        for (const EventoTarefa& e : tarefa->eventos)
            r << e.tipo + u" | "_s + e.rotulo + (e.detalhe.isEmpty() ? QString() : u" | "_s + e.detalhe);
        return r;
    }
    // Serves only as the context that ties the event connection to the fixture's lifetime.
    QObject receptor;
    // Events in the order they were emitted, from SetUp on. Nothing clears the list between calls,
    // so a test that loops over cases has to empty it itself.
    QList<EventoLumora> eventos;
};

TEST_F(RodarFerramenta, AWorkerRunsOnlyWhatItsProfileAllowsAndEveryCallIsReported) {
    Tarefa trabalhador;
    trabalhador.id = u"t1"_s;
    trabalhador.conversaId = u"pai"_s;
    // This id is the link between worker and turn: it equals the id of the conversation built
    // below, which is how the executor finds whose profile applies.
    trabalhador.conversaFilhaId = u"filha"_s;
    trabalhador.tipo = models::TipoTarefa::agente;
    // The profile under test. `ler_arquivo` is missing from it and must be refused; the other two
    // names are listed and get past the profile, whatever happens to them afterwards.
    trabalhador.ferramentasHerdadas = QStringList{u"ver_tarefas"_s, u"rodar_em_segundo_plano"_s};
    servicos::tarefas().definirParaTeste({trabalhador});
    Conversation c = nova(u"filha"_s);
    c.segundoPlano = true;
    auto t = turno(c);

    // A profile refusal comes back as an ordinary reply with `ok` false and a text for the model.
    // It is not thrown, so the turn can go on.
    const RespostaFerramenta recusa = executar(t, chamada(u"ler_arquivo"_s));
    EXPECT_FALSE(recusa.ok);
    EXPECT_EQ(recusa.saida, u"O perfil deste trabalhador não permite a ferramenta ler_arquivo."_s);
    EXPECT_EQ(recusa.rotulo, u"Bloqueado pelo perfil: ler_arquivo"_s);
    EXPECT_TRUE(eventos.isEmpty()) << "a refused call never started";

    EXPECT_TRUE(executar(t, chamada(u"ver_tarefas"_s)).ok);
    // Allowed, but no such tool runs here: reported as a failed test run.
    EXPECT_FALSE(executar(t, chamada(u"rodar_em_segundo_plano"_s)).ok);

    // Five entries here against four emitted events: the blocked call is written to the worker's
    // task but emits nothing. The failed background command closes with `teste` where the
    // successful call closes with `depois_ferramenta`.
    EXPECT_EQ(eventosDaTarefa(u"t1"_s), (QStringList{
                                            u"ferramenta_bloqueada | Bloqueou ler_arquivo"_s,
                                            u"antes_ferramenta | Iniciou ver_tarefas"_s,
                                            u"depois_ferramenta | Concluiu ver_tarefas"_s,
                                            u"antes_ferramenta | Iniciou rodar_em_segundo_plano"_s,
                                            u"teste | Falhou rodar_em_segundo_plano"_s,
                                        }));
    // Must be an ASSERT, because the loop below indexes `eventos` from 0 to 3 and a shorter list
    // would be read out of range.
    ASSERT_EQ(eventos.size(), 4);
    const struct {
        TipoEventoLumora tipo;
        Json dados;
    } esperados[] = {
        {TipoEventoLumora::antesFerramenta, lj(R"({"ferramenta":"ver_tarefas","modo":"chat"})")},
        {TipoEventoLumora::depoisFerramenta, lj(R"({"ferramenta":"ver_tarefas","ok":true})")},
        {TipoEventoLumora::antesFerramenta, lj(R"({"ferramenta":"rodar_em_segundo_plano","modo":"chat"})")},
        {TipoEventoLumora::teste, lj(R"({"ferramenta":"rodar_em_segundo_plano","ok":false})")},
    };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(eventos[i].tipo, esperados[i].tipo) << i;
        EXPECT_EQ(eventos[i].dados, esperados[i].dados) << i;
        EXPECT_EQ(eventos[i].tarefaId, u"t1"_s);
        EXPECT_EQ(eventos[i].conversaId, u"filha"_s);
    }
}

TEST_F(RodarFerramenta, AReviewingWorkerIsOfferedAndRunsOnlyTheFourReads) {
    Tarefa trabalhador;
    trabalhador.id = u"t1"_s;
    trabalhador.conversaId = u"pai"_s;
    trabalhador.conversaFilhaId = u"filha"_s;
    trabalhador.tipo = models::TipoTarefa::agente;
    servicos::tarefas().definirParaTeste({trabalhador});
    Conversation c = nova(u"filha"_s);
    c.segundoPlano = true;
    c.codigo = true;
    aguardar(servicos::db().upsertConversation(c));
    const ProviderProfile perfil = estado().provedores().provedores().first();
    // Computes the offer afresh on each call, so the same lambda shows the list before and after
    // the task changes.
    const auto nomes = [&] {
        QStringList r;
        for (const FerramentaSpec& f :
             estado().ofertaDeFerramentas().ferramentasPara(perfil, u"modelo-a"_s, c))
            r << f.nome;
        return r;
    };
    const QStringList antes = nomes();
    // Proves that writing was on offer beforehand. Without this, a worker that was never offered
    // the tool would pass the review check below for the wrong reason.
    ASSERT_TRUE(antes.contains(u"escrever_arquivo"_s)) << "the worker writes until it reviews";

    trabalhador.revisaoSoLeitura = true;
    // The flag was set on the local task, so the list is put into the service again before the
    // next offer is computed.
    servicos::tarefas().definirParaTeste({trabalhador});
    const QStringList revisando = nomes();
    // An empty offer would let the loop below pass without checking a single name.
    EXPECT_FALSE(revisando.isEmpty());
    for (const QString& nome : revisando)
        EXPECT_TRUE(ModoPlano::leituras().contains(nome)) << nome.toStdString();
    // A call the model makes anyway is refused before it starts.
    auto t = turno(c);
    // `ferramentasHerdadas` was left empty in this task and writing was still offered before the
    // review, so this refusal comes from `revisaoSoLeitura` and not from a list of inherited
    // tools.
    const RespostaFerramenta recusa =
        executar(t, chamada(u"escrever_arquivo"_s, Json{{"caminho", "a.txt"}, {"conteudo", "x"}}));
    EXPECT_FALSE(recusa.ok);
    EXPECT_EQ(recusa.rotulo, u"Bloqueado pelo perfil: escrever_arquivo"_s);
    // The single entry shows that the call never started: a started call would have left an
    // `antes_ferramenta` line as well.
    EXPECT_EQ(eventosDaTarefa(u"t1"_s), QStringList{u"ferramenta_bloqueada | Bloqueou escrever_arquivo"_s});
}

TEST_F(RodarFerramenta, CodeModeRefusesShellCommandsItCannotReviewAndJournalsTheFailure) {
    // The rows also fix which reason wins. A background command in code mode with prior approval
    // gets the approval message; the same command without approval gets the one about background
    // commands. An empty `falha` means that no state error is expected.
    const struct {
        bool aprovarAntes;
        bool codigo;
        const char* ferramenta;
        QString falha;
    } casos[] = {
        {true, true, "rodar_comando",
         u"Com aprovação prévia, use as ferramentas de arquivo. Comandos de terminal não oferecem aprovação "
         u"por arquivo."_s},
        {true, true, "rodar_em_segundo_plano",
         u"Com aprovação prévia, use as ferramentas de arquivo. Comandos de terminal não oferecem aprovação "
         u"por arquivo."_s},
        {false, true, "rodar_em_segundo_plano",
         u"Comandos em segundo plano não oferecem revisão por resposta. Use um comando e aguarde sua "
         u"conclusão."_s},
        // Outside code mode the executor itself answers.
        {true, false, "rodar_em_segundo_plano", {}},
    };
    for (const auto& caso : casos) {
        const QString ferramenta = QString::fromLatin1(caso.ferramenta);
        SCOPED_TRACE(ferramenta.toStdString() + (caso.codigo ? " code" : " chat") +
                     (caso.aprovarAntes ? " approval" : ""));
        // The setting is shared by the cases, so each one sets it, true or false, and waits for
        // the change before its turn is built.
        ASSERT_TRUE(aguardar(servicos::store().setAprovarAntesDeGravar(caso.aprovarAntes)));
        // Events of the previous case would otherwise still be in the list, and `eventos[1]` below
        // would belong to that earlier call.
        eventos.clear();
        Conversation c = nova(u"c"_s);
        c.codigo = caso.codigo;
        auto t = turno(c);
        // A hand-built turn has no execution record, and the journal lives inside it. It is opened
        // here so that the failed call has somewhere to be written and the checks below can read
        // it.
        t->placeholder->execucao = ConclusaoDeterministica::iniciarPorAlteracao(1, t->textoDoPedido);

        EXPECT_EQ(falhaDe(t, chamada(ferramenta)), caso.falha);
        // The chat-mode row ends here: it threw no state error, so there is no failure entry or
        // failure event to look for.
        if (caso.falha.isEmpty()) continue;
        // The journal entry is closed as failed before the error reaches the loop.
        const Json& diario = t->placeholder->execucao->toJson()["diario"];
        ASSERT_EQ(diario.size(), 1u);
        // The journal's text is longer than the thrown message. It adds the tool name and `Bad
        // state: `, giving for example `Erro ao executar rodar_comando: Bad state: ` followed by
        // the message that `falhaDe` returned without that prefix.
        EXPECT_EQ(diario[0]["estado"], "falhou");
        EXPECT_EQ(json::qs(diario[0]["saida"]),
                  u"Erro ao executar "_s + ferramenta + u": Bad state: "_s + caso.falha)
            << diario.dump();
        // Two events are expected and the second is the failure, whose `classe` field carries the
        // C++ type name of the exception. The size is asserted first because index 1 is read next.
        ASSERT_EQ(eventos.size(), 2);
        EXPECT_EQ(eventos[1].tipo, TipoEventoLumora::falhaFerramenta);
        EXPECT_EQ(eventos[1].dados["ferramenta"], json::utf8(ferramenta));
        EXPECT_EQ(eventos[1].dados["classe"], "ErroDeEstado");
    }
}

TEST_F(RodarFerramenta, AConfirmedEffectIsAnsweredFromThePreservedResultWithoutRunning) {
    Tarefa trabalhador;
    trabalhador.id = u"t1"_s;
    trabalhador.conversaFilhaId = u"c"_s;
    trabalhador.tipo = models::TipoTarefa::agente;
    servicos::tarefas().definirParaTeste({trabalhador});
    Conversation c = nova(u"c"_s);
    c.codigo = true;
    c.segundoPlano = true;
    auto t = turno(c);
    t->placeholder->execucao = ConclusaoDeterministica::iniciarPorAlteracao(1, t->textoDoPedido);

    // The same request objects are used for the signature and for the call, so the lookup key
    // matches what is executed. A different path or content would be a different piece of work.
    const PedidoFerramenta escrever =
        chamada(u"escrever_arquivo"_s, lj(R"({"caminho":"a.txt","conteudo":"x"})"));
    const PedidoFerramenta remover = chamada(u"remover_arquivo"_s, lj(R"({"caminho":"b.txt"})"));
    // The stored result has no id on purpose. The check on `r.id` below then shows that a reused
    // reply takes the id of the call being answered, not one from the preserved result.
    RespostaFerramenta gravou;
    gravou.ok = true;
    gravou.saida = u"gravado"_s;
    gravou.rotulo = u"Escreveu a.txt"_s;
    gravou.detalhe = u"a.txt"_s;
    gravou.diff = u"+x"_s;
    // `ok` keeps its default here, which the test expects to be false. This is the stored result
    // that counts as unconfirmed.
    RespostaFerramenta falhou;
    falhou.saida = u"sem permissão"_s;
    t->efeitosProtegidos.insert(retomada_duravel::assinaturaDuravel(escrever), gravou);
    t->efeitosProtegidos.insert(retomada_duravel::assinaturaDuravel(remover), falhou);

    const RespostaFerramenta r = executar(t, escrever);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.id, escrever.id);
    // The confirmed result is wrapped so that the model does not try again: a fixed notice
    // followed by the stored `gravado`. The label is prefixed in the same way, while detail and
    // diff pass through unchanged.
    EXPECT_EQ(r.saida, u"AÇÃO JÁ EXECUTADA E CONFIRMADA. Não repita. Resultado preservado: gravado"_s);
    EXPECT_EQ(r.rotulo, u"Preservado: Escreveu a.txt"_s);
    EXPECT_EQ(r.detalhe, u"a.txt"_s);
    EXPECT_EQ(r.diff, u"+x"_s);

    const RespostaFerramenta s = executar(t, remover);
    EXPECT_FALSE(s.ok);
    EXPECT_EQ(s.saida, u"sem permissão"_s) << "an unconfirmed result is handed back unchanged";
    // An unconfirmed result gets no notice that it was done. Its output stays as stored and the
    // label tells the model to check first, naming the tool because the stored result had no
    // label.
    EXPECT_EQ(s.rotulo, u"Conferir antes de agir: remover_arquivo"_s);

    // Each reuse is a finished journal entry, and the worker's task hears of it.
    const Json& diario = t->placeholder->execucao->toJson()["diario"];
    // Reuse still adds to the journal, one entry for each call. The entry's state follows the
    // stored result: the confirmed write is `concluida`, the failed removal is `falhou`.
    ASSERT_EQ(diario.size(), 2u);
    EXPECT_EQ(diario[0]["estado"], "concluida");
    EXPECT_EQ(diario[1]["estado"], "falhou");
    // The task's history uses the same reuse label for both calls, even though the second result
    // was a failure. The tool name travels in the detail, which is why these lines have three
    // parts.
    EXPECT_EQ(eventosDaTarefa(u"t1"_s), (QStringList{
                                            u"antes_ferramenta | Iniciou escrever_arquivo"_s,
                                            u"resultado_reutilizado | Reutilizou resultado confirmado | "
                                            u"escrever_arquivo"_s,
                                            u"antes_ferramenta | Iniciou remover_arquivo"_s,
                                            u"resultado_reutilizado | Reutilizou resultado confirmado | "
                                            u"remover_arquivo"_s,
                                        }));
}

// A 4×4 PNG, half transparent.
QByteArray pngTransparente() {
    // ARGB32 keeps the alpha channel, which this picture needs: alpha 128 of 255 makes the result
    // depend on the background it is flattened onto when it is saved as JPEG.
    QImage imagem(4, 4, QImage::Format_ARGB32);
    imagem.fill(QColor(255, 0, 0, 128));
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    imagem.save(&b, "PNG");
    return bytes;
}

TEST_F(RodarFerramenta, ImagesAreGeneratedOnlyByAnOpenAiCompatibleProviderAndJoinTheAnswer) {
    // The scripted transport is no OpenAI-compatible one.
    auto roteirizado = turno(nova(u"a"_s));
    EXPECT_EQ(falhaDe(roteirizado, chamada(u"gerar_imagem"_s, lj(R"({"prompt":"um gato"})"))),
              u"Este provedor não implementa geração de imagens."_s);
    // The refusal comes before any live status is set, so the answer does not show a generation
    // that never began.
    EXPECT_FALSE(roteirizado->placeholder->geracaoAoVivo);

    apoio::ServidorSimulado servidor;
    // Removes the scripted transport so that the next calls really go over HTTP to the loopback
    // server.
    registry::substituirParaTeste(nullptr);
    // Must come before the next `turno(...)`, which takes its profile from the list. The turn
    // built above keeps the profile it had.
    mudarPerfil(0, [&](ProviderProfile& alvo) { alvo.baseUrl = servidor.url() + u"/v1"_s; });
    Json resposta = {{"data", Json::array({Json{{"b64_json", pngTransparente().toBase64().toStdString()},
                                                {"revised_prompt", "um gato laranja no sofá"}}})}};
    // Replies are used in order: the first request gets the picture, the second the error. The
    // blank-description call between them must send nothing, or it would use up the picture.
    servidor.roteirizarEmSequencia("POST", u"/v1/images/generations"_s,
                                   {apoio::Roteiro::json(200, json::bytes(resposta)),
                                    apoio::Roteiro::json(500, R"({"error":{"message":"quebrou"}})")});

    auto t = turno(nova(u"b"_s));
    try {
        // A description made of spaces counts as missing. The refusal is a `json::ErroDeFormato`,
        // so it is caught here instead of through `falhaDe`.
        executar(t, chamada(u"gerar_imagem"_s, lj(R"({"prompt":"   "})")));
        ADD_FAILURE() << "an image without a description";
    } catch (const json::ErroDeFormato& e) {
        // Only the end of `what()` is compared, which leaves room for a prefix added by the
        // exception type.
        EXPECT_TRUE(
            QString::fromUtf8(e.what()).endsWith(u"A ferramenta não informou a descrição da imagem."_s))
            << e.what();
    }
    EXPECT_TRUE(servidor.pedidosEm(u"/v1/images/generations"_s).isEmpty());

    // The turn is given text it has already streamed, both as the running answer and as its part.
    // Appending the picture must keep that text first instead of replacing it.
    t->textoDaResposta = u"Aqui está:"_s;
    t->placeholder->parts = {ContentPart::text(t->textoDaResposta)};
    const RespostaFerramenta r =
        executar(t, chamada(u"gerar_imagem"_s, lj(R"({"prompt":" um gato ","size":"999x999"})")));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.saida, u"Imagem gerada e anexada à resposta com o modelo modelo-a."_s);
    EXPECT_EQ(r.rotulo, u"Gerou uma imagem"_s);
    // The detail is the provider's `revised_prompt`, not the prompt the model sent.
    EXPECT_EQ(r.detalhe, u"um gato laranja no sofá"_s);
    const auto pedidos = servidor.pedidosEm(u"/v1/images/generations"_s);
    ASSERT_EQ(pedidos.size(), 1);
    const Json corpo = json::ler(pedidos[0].corpo.toStdString());
    // Shows both normalisations of the arguments: ` um gato ` is trimmed to `um gato`, and the
    // unsupported `999x999` is sent as `auto` instead of failing the call.
    EXPECT_EQ(corpo["prompt"], "um gato");
    EXPECT_EQ(corpo["size"], "auto") << "an unknown size";
    EXPECT_EQ(*t->placeholder->geracaoAoVivo,
              lj(R"({"kind":"image","provenance":"external","state":"completed"})"));

    // The answer keeps its text and gets the image, kept as JPEG in the library.
    const auto conferirPartes = [](const QList<ContentPart>& partes) {
        // An ASSERT inside this lambda leaves only the lambda. The test itself continues, so a bad
        // live answer does not hide what the stored one looks like.
        ASSERT_EQ(partes.size(), 2);
        EXPECT_EQ(partes[0].text(), u"Aqui está:"_s);
        EXPECT_EQ(partes[1].type(), u"image"_s);
        EXPECT_EQ(partes[1].mime(), u"image/jpeg"_s);
        EXPECT_EQ(partes[1].storage(), u"local"_s);
        // A part without a path gives an empty file name, so opening fails and the assertion
        // reports it, instead of an empty optional being dereferenced.
        QFile arquivo(partes[1].path().value_or(QString()));
        ASSERT_TRUE(arquivo.open(QIODevice::ReadOnly)) << arquivo.fileName().toStdString();
        EXPECT_TRUE(arquivo.fileName().contains(u"/imagens/geradas/"_s)) << arquivo.fileName().toStdString();
        const QImage guardada = QImage::fromData(arquivo.readAll(), "JPEG");
        ASSERT_FALSE(guardada.isNull());
        EXPECT_EQ(guardada.size(), QSize(4, 4));
        // Transparency over white, not over black.
        EXPECT_GT(qRed(guardada.pixel(1, 1)), 200);
        // Red at alpha 128 over white is about (255, 127, 127); over black it would be about (128,
        // 0, 0). The limits 200 and 90 separate the two and leave room for JPEG rounding.
        EXPECT_GT(qGreen(guardada.pixel(1, 1)), 90);
    };
    conferirPartes(t->placeholder->parts);
    // Only the tool call has run and the turn has not ended, so a stored message here was saved by
    // the call itself.
    const auto guardada = assistente(u"b"_s);
    ASSERT_TRUE(guardada) << "the answer is saved with the image at once";
    conferirPartes(guardada->parts);

    // A failed generation marks the live status failed and reaches the loop.
    EXPECT_THROW(executar(t, chamada(u"gerar_imagem"_s, lj(R"({"prompt":"outro"})"))), LlmException);
    // The status read `completed` after the first picture, so this also shows that a second
    // generation replaces the status of the one before it.
    EXPECT_EQ((*t->placeholder->geracaoAoVivo)["state"], "failed");
}

} // namespace

namespace {

// One streamed tool call of the loopback provider.
QByteArray chamadaDaFerramenta(const char* nome, const Json& argumentos) {
    // The arguments travel as a string holding compact JSON, not as a nested object, as the chat
    // completions format requires. The chunk carries no finish reason; callers send that in a
    // separate event. The id is the same in each round, so a turn with several calls repeats it.
    Json c = Json::parse(R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{}}]}}]})");
    c["choices"][0]["delta"]["tool_calls"][0]["id"] = "chamada-1";
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["name"] = nome;
    c["choices"][0]["delta"]["tool_calls"][0]["function"]["arguments"] = json::compacto(argumentos);
    return json::bytes(c);
}

QByteArray lerOuAusente(const QString& caminho) {
    // The marker separates a missing file from an empty one, which both read as no bytes. A file
    // that exists but cannot be opened gives the marker too.
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<ausente>");
}

} // namespace

// A whole turn against the loopback provider: the model changes files with one tool, the
// answer keeps the turn's checkpoint, and undoing the turn from the stored answer puts
// every file back, whichever tool changed it.
TEST_F(RodarFerramenta, EveryToolThatChangesAFileLeavesAnUndoableTurn) {
    // Whole turns need the real HTTP path, so the scripted transport is removed before any
    // provider is set.
    registry::substituirParaTeste(nullptr);
    // The two maps go from a path relative to the project to the expected content, with
    // `<ausente>` for a file that must not exist. Paths that are not listed are not checked.
    struct Caso {
        const char* ferramenta;
        Json argumentos;
        bool repositorio;
        QMap<QString, QByteArray> depoisDoTurno;
        QMap<QString, QByteArray> depoisDeDesfazer;
        // What the project holds besides before the turn (a stash to take back).
        std::function<void(const QString&)> preparar = {};
    };
    // `antes` has to match what `criarRepositorio` commits as `src/main.c`, because the restore
    // case expects exactly this text back. `mudado` is what each case writes over it before the
    // turn.
    const QByteArray antes = "int main(void) { return 0; }\n";
    const QByteArray mudado = "int main(void) { return 1; }\n";
    const QByteArray baixado = "\x89PNG baixado";
    const QString main = u"src/main.c"_s;
    apoio::ServidorSimulado servidor;
    apoio::Roteiro arquivoDoSite;
    arquivoDoSite.tipo = "image/png";
    arquivoDoSite.corpo = baixado;
    servidor.roteirizar("GET", u"/logo.png"_s, arquivoDoSite);
    // Every public name is the loopback stand-in.
    LeitorDePagina::definirRedeParaTeste(
        {[](QString) { return QList<QHostAddress>{QHostAddress(u"93.184.216.34"_s)}; },
         [porta = servidor.porta()](QHostAddress, quint16) {
             // The resolver reports a public address while the connection goes to the loopback
             // port, so the example host passes as an outside site without leaving the machine.
             // The port is captured by value.
             return std::pair{QHostAddress::LocalHost, porta};
         }});
    // Puts the network hook back even when an ASSERT returns early. It is declared after
    // `servidor`, so it runs first and the hook never points at a server already destroyed.
    const auto semRede = qScopeGuard([] { LeitorDePagina::definirRedeParaTeste({}); });
    // Undo must return to the state just before the turn, not to the last commit. In the
    // `git_restaurar` row the tool discards an uncommitted edit, giving `antes`, and undoing
    // brings `mudado` back.
    const Caso casos[] = {
        {"baixar_arquivo (over a file)",
         Json{{"url", "http://cdn.exemplo.com/logo.png"}, {"caminho", "src/main.c"}},
         false,
         {{main, baixado}},
         {{main, mudado}}},
        {"baixar_arquivo (a new file)",
         Json{{"url", "http://cdn.exemplo.com/logo.png"}, {"caminho", "img/logo.png"}},
         false,
         {{u"img/logo.png"_s, baixado}},
         {{u"img/logo.png"_s, "<ausente>"}, {main, mudado}}},
        {"git_guardar retomar",
         Json{{"acao", "retomar"}},
         true,
         {{main, mudado}, {u"novo.txt"_s, "guardado\n"}},
         {{main, antes}, {u"novo.txt"_s, "<ausente>"}},
         [](const QString& raiz) {
             // The stash takes both the edit to `src/main.c` and the new file, leaving the
             // committed `antes` and no `novo.txt`. That is the state undo has to reach. Without
             // `--include-untracked` the new file would stay in the folder.
             apoio::escreverArquivo(raiz + u"/novo.txt"_s, "guardado\n");
             apoio::git(raiz, {u"stash"_s, u"push"_s, u"-q"_s, u"--include-untracked"_s, u"-m"_s, u"wip"_s});
         }},
        {"mover_arquivo (a folder)",
         Json{{"origem", "src"}, {"destino", "fonte"}},
         false,
         {{main, "<ausente>"}, {u"fonte/main.c"_s, mudado}},
         {{main, mudado}, {u"fonte/main.c"_s, "<ausente>"}}},
        {"escrever_arquivo",
         Json{{"caminho", "src/main.c"}, {"conteudo", "novo\n"}},
         false,
         {{main, "novo\n"}},
         {{main, mudado}}},
        {"copiar_arquivo",
         Json{{"origem", "src/main.c"}, {"destino", "src/copia.c"}},
         false,
         {{u"src/copia.c"_s, mudado}},
         {{u"src/copia.c"_s, "<ausente>"}, {main, mudado}}},
        {"mover_arquivo",
         Json{{"origem", "src/main.c"}, {"destino", "outro.c"}},
         false,
         {{main, "<ausente>"}, {u"outro.c"_s, mudado}},
         {{main, mudado}, {u"outro.c"_s, "<ausente>"}}},
        {"git_restaurar",
         Json{{"caminhos", Json::array({"src/main.c"})}},
         true,
         {{main, antes}},
         {{main, mudado}}},
    };
    // Gives each case its own project name and conversation id, such as `projeto-1` and `c-1`, so
    // one case's project, permission and answer do not serve the next.
    int n = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.ferramenta);
        QTemporaryDir pasta;
        // Resolves symbolic links in the temporary path, so that paths built here compare equal to
        // canonical ones.
        const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
        // The repository is created before the file is overwritten, which makes `mudado` an
        // uncommitted change. `preparar` comes last because the stash has to pick that change up.
        if (c.repositorio) apoio::criarRepositorio(raiz);
        apoio::escreverArquivo(raiz + u"/src/main.c"_s, mudado);
        if (c.preparar) c.preparar(raiz);
        Projeto projeto;
        projeto.nome = u"projeto-"_s + QString::number(++n);
        projeto.caminho = raiz;
        servicos::projetos().registrar(projeto);
        // The permission is granted in advance for this project's zone, so the result of the turn
        // does not hang on an answer to a permission request. The identity is taken once the name
        // and path are set.
        Zona doProjeto;
        doProjeto.donoDasPermissoes = servicos::store().donoDasPermissoes();
        doProjeto.projetoDasPermissoes = projeto.identidadeNoCatalogo();
        aguardar(servicos::permissoes().definir(doProjeto, Capacidade::arquivos, Permissao::permitir));

        ProviderProfile real = perfil(u"p1"_s);
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
        // The table's text doubles as a trace label. Only the part before the first space is the
        // tool name, so `mover_arquivo (a folder)` calls `mover_arquivo`.
        const QByteArray ferramenta = QByteArray(c.ferramenta).split(' ').first();
        // Two model rounds: the first asks for the tool and ends with `tool_calls`, the second
        // comes after the tool's result and ends the turn with `stop`.
        servidor.roteirizarEmSequencia(
            "POST", u"/v1/chat/completions"_s,
            {apoio::Roteiro::eventos({chamadaDaFerramenta(ferramenta.constData(), c.argumentos),
                                      R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})",
                                      "[DONE]"}),
             apoio::Roteiro::eventos(
                 {R"({"choices":[{"index":0,"delta":{"content":"Pronto."},"finish_reason":"stop"}]})",
                  "[DONE]"})});
        Conversation conversa = nova(u"c-"_s + QString::number(n));
        conversa.projeto = projeto.nome;
        conversa.codigo = true;
        // A question opens no execution record before the first call.
        const auto m = rodar(conversa, u"Pode cuidar disso?"_s);
        ASSERT_TRUE(m);
        ASSERT_EQ(m->acoes.size(), 1);
        // Stops here if the tool failed, since the file checks and the undo below would then only
        // report consequences of that failure.
        ASSERT_TRUE(m->acoes.first().ok()) << m->acoes.first().saida().toStdString();
        for (auto it = c.depoisDoTurno.cbegin(); it != c.depoisDoTurno.cend(); ++it)
            EXPECT_EQ(lerOuAusente(raiz + u'/' + it.key()), it.value()) << it.key().toStdString();
        ASSERT_TRUE(m->execucao) << "the answer keeps no checkpoint";

        // Undo receives two ids and nothing from the local message, so it has to work from what
        // was saved with the answer.
        const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
        EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString();
        // Guards against an undo that reports success without having restored anything.
        EXPECT_FALSE(r.restaurados.isEmpty());
        for (auto it = c.depoisDeDesfazer.cbegin(); it != c.depoisDeDesfazer.cend(); ++it)
            EXPECT_EQ(lerOuAusente(raiz + u'/' + it.key()), it.value()) << it.key().toStdString();
    }
}

// A turn's checkpoint records where the turn ran: moved to another project, the conversation's
// undo refuses and touches neither folder; back on the first project, it undoes there.
TEST_F(RodarFerramenta, UndoActsOnlyWhereTheTurnRan) {
    registry::substituirParaTeste(nullptr);
    const QByteArray antes = "int main(void) { return 1; }\n";
    QTemporaryDir pastaA, pastaB;
    const QString raizA = QFileInfo(pastaA.path()).canonicalFilePath();
    const QString raizB = QFileInfo(pastaB.path()).canonicalFilePath();
    QList<Projeto> projetos;
    // Both folders get the same file and the same permission, so the later refusal for B can only
    // come from the recorded place, not from a missing file or right.
    for (const auto& [nome, raiz] : {std::pair{u"projeto-a"_s, raizA}, std::pair{u"projeto-b"_s, raizB}}) {
        apoio::escreverArquivo(raiz + u"/src/main.c"_s, antes);
        Projeto projeto;
        projeto.nome = nome;
        projeto.caminho = raiz;
        servicos::projetos().registrar(projeto);
        Zona doProjeto;
        doProjeto.donoDasPermissoes = servicos::store().donoDasPermissoes();
        doProjeto.projetoDasPermissoes = projeto.identidadeNoCatalogo();
        aguardar(servicos::permissoes().definir(doProjeto, Capacidade::arquivos, Permissao::permitir));
        projetos << projeto;
    }
    apoio::ServidorSimulado servidor;
    ProviderProfile real = perfil(u"p1"_s);
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {apoio::Roteiro::eventos(
             {chamadaDaFerramenta("escrever_arquivo",
                                  Json{{"caminho", "src/main.c"}, {"conteudo", "novo\n"}}),
              R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})", "[DONE]"}),
         apoio::Roteiro::eventos(
             {R"({"choices":[{"index":0,"delta":{"content":"Pronto."},"finish_reason":"stop"}]})",
              "[DONE]"})});
    Conversation conversa = nova(u"c-lugar"_s);
    conversa.projeto = u"projeto-a"_s;
    conversa.codigo = true;
    const auto m = rodar(conversa, u"Pode cuidar disso?"_s);
    ASSERT_TRUE(m && m->execucao);
    // Confirms that the turn really wrote to A. Otherwise the check that the refused undo leaves A
    // alone would prove nothing.
    ASSERT_EQ(lerOuAusente(raizA + u"/src/main.c"_s), "novo\n");
    const auto checkpoint = CheckpointDoTurno::deJson(m->execucao->toJson()["checkpoint"]);
    ASSERT_TRUE(checkpoint && checkpoint->lugar);
    EXPECT_EQ(checkpoint->lugar->onde, u"local"_s);
    // The recorded path is the canonical root, which is why the test canonicalises its folders
    // before registering the projects.
    EXPECT_EQ(checkpoint->lugar->caminho, raizA);

    // Moved to B: refused with both places named, nothing written anywhere.
    conversa.projeto = u"projeto-b"_s;
    // Undo is given only the conversation's id, so changing the local copy is not enough; the new
    // project must be stored before the call.
    aguardar(servicos::db().upsertConversation(conversa));
    QString falha;
    // If nothing is thrown, `falha` stays empty and the comparison with the full message fails, so
    // an undo that wrongly goes ahead is caught.
    try {
        aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
    } catch (const ErroDeEstado& e) {
        falha = e.mensagem();
    }
    EXPECT_EQ(falha, u"Esta resposta mudou arquivos em "_s + raizA + u", mas a conversa agora usa "_s +
                         raizB + u"; nada foi alterado."_s);
    EXPECT_EQ(lerOuAusente(raizA + u"/src/main.c"_s), "novo\n");
    EXPECT_EQ(lerOuAusente(raizB + u"/src/main.c"_s), antes);

    // Back on A, where the turn ran: undone there.
    conversa.projeto = u"projeto-a"_s;
    aguardar(servicos::db().upsertConversation(conversa));
    // The refused attempt must not have used up the checkpoint: the same answer is undone now that
    // the conversation is back on A.
    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString();
    EXPECT_EQ(lerOuAusente(raizA + u"/src/main.c"_s), antes);
    EXPECT_EQ(lerOuAusente(raizB + u"/src/main.c"_s), antes);
}

// A shell command of a code turn in a git project: what it changed joins the answer's
// checkpoint (saved with the answer) and undoing the turn puts it back.
TEST_F(RodarFerramenta, WhatACommandChangesInAGitProjectIsUndoneWithTheTurn) {
    registry::substituirParaTeste(nullptr);
    const QByteArray shell = qgetenv("SHELL");
    // Fixes the shell so the command does not depend on the user's own. The earlier value is kept
    // above and put back at the end, because the environment belongs to the whole process.
    qputenv("SHELL", "/bin/bash");
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    apoio::criarRepositorio(raiz);
    // The file is read as the repository helper committed it, so the final comparison does not
    // repeat its text here.
    const QByteArray antes = lerOuAusente(raiz + u"/src/main.c"_s);
    Projeto projeto;
    projeto.nome = u"projeto-comando"_s;
    projeto.caminho = raiz;
    servicos::projetos().registrar(projeto);
    Zona doProjeto;
    doProjeto.donoDasPermissoes = servicos::store().donoDasPermissoes();
    doProjeto.projetoDasPermissoes = projeto.identidadeNoCatalogo();
    aguardar(servicos::permissoes().definir(doProjeto, Capacidade::arquivos, Permissao::permitir));
    // Running a command needs the terminal capability as well as the file one; the tests that use
    // only file tools grant just the first.
    aguardar(servicos::permissoes().definir(doProjeto, Capacidade::terminalLocal, Permissao::permitir));

    apoio::ServidorSimulado servidor;
    ProviderProfile real = perfil(u"p1"_s);
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    // The doubled backslash leaves `\n` for the shell's `printf` to turn into a newline. The
    // command overwrites a tracked file and creates an untracked one, so undo has to restore the
    // first and delete the second.
    const Json argumentos{{"comando", "printf 'int x;\\n' > src/main.c && printf novo > novo.txt"}};
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {apoio::Roteiro::eventos({chamadaDaFerramenta("rodar_comando", argumentos),
                                  R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})", "[DONE]"}),
         apoio::Roteiro::eventos(
             {R"({"choices":[{"index":0,"delta":{"content":"Pronto."},"finish_reason":"stop"}]})", "[DONE]"})});
    Conversation conversa = nova(u"c-comando"_s);
    conversa.projeto = projeto.nome;
    conversa.codigo = true;
    const auto m = rodar(conversa, u"Pode cuidar disso?"_s);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->acoes.size(), 1);
    EXPECT_TRUE(m->acoes.first().ok()) << m->acoes.first().saida().toStdString();
    EXPECT_EQ(lerOuAusente(raiz + u"/src/main.c"_s), "int x;\n");
    EXPECT_EQ(lerOuAusente(raiz + u"/novo.txt"_s), "novo");
    ASSERT_TRUE(m->execucao);
    const auto checkpoint = CheckpointDoTurno::deJson(m->execucao->toJson()["checkpoint"]);
    ASSERT_TRUE(checkpoint) << "the command left no checkpoint on the answer";
    EXPECT_EQ(checkpoint->id, m->id);
    // Paths are made relative because the temporary root changes from run to run. The comparison
    // also fixes their order, `novo.txt` before `src/main.c`.
    QStringList caminhos;
    for (const ArquivoDoCheckpoint& a : checkpoint->arquivos)
        caminhos << QDir(raiz).relativeFilePath(a.caminho);
    EXPECT_EQ(caminhos, (QStringList{u"novo.txt"_s, u"src/main.c"_s}));
    // The turn's scope closed with the turn.
    servicos::checkpointsComandos().validarEscopo(m->id);
    // A null result means that no scope is left open under this answer's id.
    EXPECT_EQ(servicos::checkpointsComandos().encerrarEscopo(m->id), nullptr);

    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString() << r.conflitos.join(u"; "_s).toStdString();
    EXPECT_EQ(lerOuAusente(raiz + u"/src/main.c"_s), antes);
    EXPECT_EQ(lerOuAusente(raiz + u"/novo.txt"_s), "<ausente>");
    // Terminals are closed while SHELL still holds the test's value, and before the temporary
    // project folder is removed.
    aguardar(servicos::terminais().fecharTodos());
    qputenv("SHELL", shell);
}

// A long shell command of a code turn goes to a background task, which ends after the turn:
// what it changed then is captured into the stored answer and undone with the turn; while it
// still runs the turn is not undone, and one that ended without its capture (the program
// closed while it ran) makes undoing the turn say so instead of reporting success.
class ComandoEntregueATarefa : public RodarFerramenta {
protected:
    void SetUp() override {
        RodarFerramenta::SetUp();
        registry::substituirParaTeste(nullptr);
        shell = qgetenv("SHELL");
        qputenv("SHELL", "/bin/bash");
        // Handing a long command to a task depends on this setting. Without it the command would
        // be waited for inside the turn, while the signal it waits for is created only after the
        // turn.
        ASSERT_TRUE(aguardar(servicos::store().setTarefasLongasAtivas(true)));
        raiz = QFileInfo(pasta.path()).canonicalFilePath();
        apoio::criarRepositorio(raiz);
        antes = lerOuAusente(raiz + u"/src/main.c"_s);
        // The signal file lives in a second temporary folder, outside the repository, so creating
        // it is not a project change and cannot show up in a checkpoint.
        sinal = QFileInfo(fora.path()).canonicalFilePath() + u"/pode-seguir"_s;
        projeto.nome = u"projeto-tarefa"_s;
        projeto.caminho = raiz;
        servicos::projetos().registrar(projeto);
        Zona doProjeto;
        doProjeto.donoDasPermissoes = servicos::store().donoDasPermissoes();
        doProjeto.projetoDasPermissoes = projeto.identidadeNoCatalogo();
        aguardar(servicos::permissoes().definir(doProjeto, Capacidade::arquivos, Permissao::permitir));
        aguardar(servicos::permissoes().definir(doProjeto, Capacidade::terminalLocal, Permissao::permitir));
        real = perfil(u"p1"_s);
        real.baseUrl = servidor.url() + u"/v1"_s;
        estado().provedores().definirProvedores({real});
    }
    void TearDown() override {
        // A test that stops early leaves its command looping on a signal that nobody will create.
        // Running tasks are stopped first, then the terminals are closed, and the environment and
        // base fixture follow.
        for (const Tarefa& t : servicos::tarefas().tudo())
            if (t.estado == models::EstadoTarefa::rodando) aguardar(servicos::tarefas().parar(t.id));
        aguardar(servicos::terminais().fecharTodos());
        qputenv("SHELL", shell);
        RodarFerramenta::TearDown();
    }
    // The turn: each command in `comandos` in its own model round, then "Pronto.".
    std::optional<Message> turno(const QList<Json>& comandos) {
        // One scripted reply for each command plus a closing one, so two commands give three
        // replies. This overload hides the base fixture's `turno`, which builds a turn without
        // running it.
        QList<apoio::Roteiro> roteiros;
        for (const Json& argumentos : comandos)
            roteiros << apoio::Roteiro::eventos(
                {chamadaDaFerramenta("rodar_comando", argumentos),
                 R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})", "[DONE]"});
        roteiros << apoio::Roteiro::eventos(
            {R"({"choices":[{"index":0,"delta":{"content":"Pronto."},"finish_reason":"stop"}]})", "[DONE]"});
        servidor.roteirizarEmSequencia("POST", u"/v1/chat/completions"_s, roteiros);
        // Stored in the member because `checkpointGuardado` and the undo calls use its id after
        // the turn has ended.
        conversa = nova(u"c-tarefa"_s);
        conversa.projeto = projeto.nome;
        conversa.codigo = true;
        // An order, not a question: the turn is a mission's cycle, whose tasks outlive the turn
        // (the other background commands of a turn stop when it ends).
        return rodar(conversa, u"Compile o projeto e corrija o arquivo src/main.c."_s);
    }
    // Waits for the long command, held until `sinal` exists, with an estimate that hands it over.
    Json longo() const {
        // The command polls for the signal every 0.05 s and writes the file only once it appears,
        // so the test decides when it ends. The estimate of 600 seconds is what sends it to a
        // task; the real running time does not matter.
        return Json{{"comando", json::utf8(u"while [ ! -e '"_s + sinal +
                                           u"' ]; do sleep 0.05; done; printf 'int x;\\n' > src/main.c"_s)},
                    {"duracao_estimada_segundos", 600}};
    }
    // Returns the first running task, which is enough because these tests start one long command.
    // An empty id means that none is running.
    QString tarefaRodando() const {
        for (const Tarefa& t : servicos::tarefas().tudo())
            if (t.estado == models::EstadoTarefa::rodando) return t.id;
        return QString();
    }
    void soltarEEsperar(const QString& id) {
        // An empty file is enough, since the command's `-e` test looks only at existence.
        apoio::escreverArquivo(sinal, "");
        // The command's own end first (real time), then the task's monitor notices it: the
        // manual clock moves only then, so no watch of the mission runs out meanwhile. The
        // monitor's look at the ended command takes real time too: the clock moves a second at a
        // time and waits up to 50 ms of real time after each, so it never races ahead of it.
        ate([&] { return lerOuAusente(raiz + u"/src/main.c"_s) == "int x;\n"; });
        // A task that can no longer be found does not count as finished, so the wait goes on
        // instead of passing for a lost task.
        const auto acabou = [&] {
            const auto t = servicos::tarefas().porId(id);
            return t && t->estado != models::EstadoTarefa::rodando;
        };
        // Checks before moving the clock, so no time passes if the task has already ended. Each
        // further round adds one second to the manual clock and gives the monitor up to 50 ms of
        // real time to react.
        ate([&] {
            if (acabou()) return true;
            relogio::RelogioManual::atual()->avancar(1'000);
            apoio::girarAte(acabou, 50);
            return acabou();
        });
        // Leaving the running state is not enough: the task must have finished normally, not been
        // stopped or failed.
        ASSERT_EQ(servicos::tarefas().porId(id)->estado, models::EstadoTarefa::terminou);
    }
    std::optional<CheckpointDoTurno> checkpointGuardado(const QString& mensagem) {
        // Reads the database on each call, because the capture arrives after the turn and the
        // message returned by `turno` does not change. An absent message, record or checkpoint
        // field all give an empty result, so it can be polled.
        for (const Message& m : aguardar(servicos::db().listMessages(conversa.id)))
            if (m.id == mensagem && m.execucao)
                if (const Json* c = json::campo(m.execucao->toJson(), "checkpoint")) return CheckpointDoTurno::deJson(*c);
        return std::nullopt;
    }

    QByteArray shell;
    QTemporaryDir pasta;
    QTemporaryDir fora;
    QString raiz;
    QString sinal;
    QByteArray antes;
    Projeto projeto;
    ProviderProfile real;
    Conversation conversa = nova(u"c-tarefa"_s);
    apoio::ServidorSimulado servidor;
};

TEST_F(ComandoEntregueATarefa, WhatItChangesAfterTheTurnJoinsTheStoredAnswerAndIsUndoneWithIt) {
    const auto m = turno({longo()});
    ASSERT_TRUE(m);
    ASSERT_EQ(m->acoes.size(), 1);
    // The model asked for `rodar_comando`, but the action recorded is the background tool: the
    // sign that the command was handed over.
    EXPECT_EQ(m->acoes.first().ferramenta(), u"rodar_em_segundo_plano"_s) << m->acoes.first().saida().toStdString();
    const QString id = tarefaRodando();
    ASSERT_FALSE(id.isEmpty()) << "the command was not handed to a task";
    // The turn is over, its scope closed; the task's ticket stays.
    EXPECT_EQ(servicos::checkpointsComandos().encerrarEscopo(m->id), nullptr);
    // The pending ticket is what later lets the capture find this answer, even though the turn's
    // own scope is closed.
    EXPECT_EQ(servicos::checkpointsComandos().pendentesDoTurno(m->id), 1);
    EXPECT_FALSE(checkpointGuardado(m->id));

    soltarEEsperar(id);
    EXPECT_EQ(lerOuAusente(raiz + u"/src/main.c"_s), "int x;\n");
    // The task's end and the saving of its capture are separate steps, so the test polls the
    // stored answer instead of reading it once.
    ate([&] { return checkpointGuardado(m->id).has_value(); });
    const auto cp = checkpointGuardado(m->id);
    ASSERT_TRUE(cp);
    EXPECT_EQ(cp->id, m->id);
    ASSERT_EQ(cp->arquivos.size(), 1);
    EXPECT_EQ(cp->arquivos.first().caminho, raiz + u"/src/main.c"_s);
    // The hash is of the content the command wrote after the turn, which shows that the capture
    // was taken at the command's end and not when it was handed over.
    EXPECT_EQ(cp->arquivos.first().hashDepois, Checkpoints::hash("int x;\n"));
    EXPECT_EQ(servicos::checkpointsComandos().pendentesDoTurno(m->id), 0);
    // The open conversation shows the same answer.
    if (const auto& aberta = estado().conversaAberta().atual(); aberta && aberta->id == conversa.id) {
        const auto mostrada = estado().conversaAberta().mensagemPorId(m->id);
        ASSERT_TRUE(mostrada && mostrada->execucao);
        EXPECT_TRUE(json::campo(mostrada->execucao->toJson(), "checkpoint"));
    }

    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
    EXPECT_TRUE(r.concluiu()) << r.erros.join(u"; "_s).toStdString() << r.conflitos.join(u"; "_s).toStdString();
    EXPECT_EQ(r.restaurados, QStringList{raiz + u"/src/main.c"_s});
    EXPECT_EQ(lerOuAusente(raiz + u"/src/main.c"_s), antes);
}

TEST_F(ComandoEntregueATarefa, TheUndoOfACommandNamesWhatItsCheckpointCouldNotKeep) {
    // Three files with different fates: `config.json` holds text shaped like a key, `local.txt` is
    // left out as well, and `novo.txt` is an ordinary new file. Only the last may enter the
    // checkpoint.
    const Json comando{{"comando", "printf '{\"chave\": \"sk-abcdefghijklmnop1234\"}' > config.json && "
                                   "printf outro > local.txt && printf novo > novo.txt"}};
    const auto m = turno({comando});
    ASSERT_TRUE(m);
    ate([&] { return checkpointGuardado(m->id).has_value(); });
    const auto cp = checkpointGuardado(m->id);
    ASSERT_TRUE(cp);
    ASSERT_EQ(cp->arquivos.size(), 1);
    EXPECT_EQ(cp->arquivos.first().caminho, raiz + u"/novo.txt"_s);

    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
    // A partial undo is not a success: what the checkpoint holds is restored, yet `concluiu()` is
    // false because the command changed more than that.
    EXPECT_FALSE(r.concluiu());
    EXPECT_EQ(r.restaurados, QStringList{raiz + u"/novo.txt"_s});
    // The message is built through `idioma::t`, so the test holds in whichever language is active.
    // The files left out are listed by relative path, joined with a comma.
    EXPECT_EQ(r.erros,
              QStringList{idioma::t(u"Um comando desta resposta mudou arquivos que o checkpoint não guarda "
                                    u"(segredos, caminhos sensíveis ou ignorados pelo Git); eles não foram "
                                    u"restaurados: %1"_s)
                              .arg(u"config.json, local.txt"_s)});
    EXPECT_EQ(lerOuAusente(raiz + u"/novo.txt"_s), "<ausente>");
    // The file left out of the checkpoint keeps what the command wrote: undo reports it and does
    // not touch it.
    EXPECT_EQ(lerOuAusente(raiz + u"/local.txt"_s), "outro");
}

TEST_F(ComandoEntregueATarefa, WhileItRunsTheTurnIsNotUndoneAndAfterALostCaptureTheUndoSaysSo) {
    // The short command gives the answer a checkpoint of its own. The undo then has something to
    // restore, both when it is refused and when it later succeeds in part.
    const Json curto{{"comando", "printf novo > novo.txt"}};
    const auto m = turno({curto, longo()});
    ASSERT_TRUE(m);
    ASSERT_EQ(m->acoes.size(), 2);
    const QString id = tarefaRodando();
    ASSERT_FALSE(id.isEmpty());
    // The checkpoint exists while the second command still runs, so the refusal below cannot be
    // due to having nothing to undo.
    ASSERT_TRUE(checkpointGuardado(m->id));

    // Still running: nothing is undone, and the refusal says why.
    try {
        aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
        ADD_FAILURE() << "the turn was undone while its command ran";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(), idioma::t(u"Um comando desta resposta ainda roda em segundo plano. Espere ele "
                                          u"terminar antes de desfazer a resposta."_s));
    }
    EXPECT_EQ(lerOuAusente(raiz + u"/novo.txt"_s), "novo");

    // The program closes while the task runs: the tickets it held in memory are gone.
    objetosDaRaiz().refazerCheckpointsParaTeste();
    // The command is released only after its ticket has been dropped, so it ends with nothing to
    // capture into. Releasing it earlier would repeat the normal case.
    soltarEEsperar(id);
    // Lets queued work run, so that a capture arriving late would show up in the check that
    // follows.
    girar();
    const auto cp = checkpointGuardado(m->id);
    ASSERT_TRUE(cp);
    ASSERT_EQ(cp->arquivos.size(), 1);
    EXPECT_EQ(cp->arquivos.first().caminho, raiz + u"/novo.txt"_s);

    const ResultadoDeRestauracao r = aguardar(estado().revisao().desfazerTurno(conversa.id, m->id));
    EXPECT_FALSE(r.concluiu());
    // The short command's file is still put back although the undo as a whole is reported as
    // incomplete.
    EXPECT_EQ(r.restaurados, QStringList{raiz + u"/novo.txt"_s});
    EXPECT_EQ(r.erros, QStringList{idioma::t(u"Um comando desta resposta terminou sem checkpoint; o que ele mudou "
                                             u"não foi desfeito."_s)});
    EXPECT_EQ(lerOuAusente(raiz + u"/novo.txt"_s), "<ausente>");
    // The uncaptured change stays on disk, which is exactly what the error message tells the user.
    EXPECT_EQ(lerOuAusente(raiz + u"/src/main.c"_s), "int x;\n");
}

// The same write twice in a turn is answered from the journal; but once the file was
// written otherwise, writing it back is real work and really happens.
TEST_F(RodarFerramenta, AWriteIsReplayedOnlyUntilAnotherEffectChangedTheProject) {
    registry::substituirParaTeste(nullptr);
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    Projeto projeto;
    projeto.nome = u"replay"_s;
    projeto.caminho = raiz;
    servicos::projetos().registrar(projeto);
    Zona doProjeto;
    doProjeto.donoDasPermissoes = servicos::store().donoDasPermissoes();
    doProjeto.projetoDasPermissoes = projeto.identidadeNoCatalogo();
    aguardar(servicos::permissoes().definir(doProjeto, Capacidade::arquivos, Permissao::permitir));

    apoio::ServidorSimulado servidor;
    ProviderProfile real = perfil(u"p1"_s);
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    // Both writes go to the same path and differ only in content, so they are different calls that
    // compete for one file.
    const Json um{{"caminho", "a.txt"}, {"conteudo", "um\n"}};
    const Json dois{{"caminho", "a.txt"}, {"conteudo", "dois\n"}};
    auto rodada = [](const Json& argumentos) {
        return apoio::Roteiro::eventos({chamadaDaFerramenta("escrever_arquivo", argumentos),
                                        R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})",
                                        "[DONE]"});
    };
    // The order makes the case: write `um`, ask for it again, write `dois`, then ask for `um` a
    // third time. The second and fourth calls have the same arguments but need different
    // treatment.
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {rodada(um), rodada(um), rodada(dois), rodada(um),
         apoio::Roteiro::eventos(
             {R"({"choices":[{"index":0,"delta":{"content":"Pronto."},"finish_reason":"stop"}]})", "[DONE]"})});
    Conversation conversa = nova(u"c-replay"_s);
    conversa.projeto = projeto.nome;
    conversa.codigo = true;
    const auto m = rodar(conversa, u"Grave o arquivo"_s);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->acoes.size(), 4);
    // Only the notice is compared; the preserved output follows it in the text.
    const QString preservado = u"AÇÃO JÁ EXECUTADA E CONFIRMADA."_s;
    EXPECT_FALSE(m->acoes[0].saida().startsWith(preservado));
    EXPECT_TRUE(m->acoes[1].saida().startsWith(preservado)) << "nothing changed since the first write";
    EXPECT_FALSE(m->acoes[2].saida().startsWith(preservado));
    EXPECT_FALSE(m->acoes[3].saida().startsWith(preservado)) << m->acoes[3].saida().toStdString();
    // Had the fourth call been answered from the journal, the file would still hold `dois`.
    EXPECT_EQ(lerOuAusente(raiz + u"/a.txt"_s), "um\n") << "the last write really ran";
    ASSERT_TRUE(m->execucao);
    // The replayed call has its own journal entry, so four calls give four entries although only
    // three writes ran.
    EXPECT_EQ(m->execucao->diario().size(), 4);
}

// A question's turn whose first call is a command journals it; a POST it confirmed is not
// sent again by the turn that resumes it after the stop, though a file was written after
// it, while a command that only reads runs again and sees the file as it is now.
TEST_F(RodarFerramenta, AResumedTurnNeverRepeatsAConfirmedCommandAndRunsAReadAgain) {
    registry::substituirParaTeste(nullptr);
    const QByteArray shell = qgetenv("SHELL");
    qputenv("SHELL", "/bin/bash");
    QTemporaryDir pasta;
    const QString raiz = QFileInfo(pasta.path()).canonicalFilePath();
    Projeto projeto;
    projeto.nome = u"projeto-retomada"_s;
    projeto.caminho = raiz;
    servicos::projetos().registrar(projeto);
    Zona doProjeto;
    doProjeto.donoDasPermissoes = servicos::store().donoDasPermissoes();
    doProjeto.projetoDasPermissoes = projeto.identidadeNoCatalogo();
    aguardar(servicos::permissoes().definir(doProjeto, Capacidade::arquivos, Permissao::permitir));
    aguardar(servicos::permissoes().definir(doProjeto, Capacidade::terminalLocal, Permissao::permitir));

    // The outside service the command posts to.
    apoio::ServidorSimulado gancho;
    // This server stands apart from the model's, so its request count shows directly how often the
    // command really posted.
    gancho.roteirizar("POST", u"/hook"_s, apoio::Roteiro::json(200, R"({"ok":true})"));
    const Json post{{"comando", QString(u"curl -s -X POST -d x "_s + gancho.url() + u"/hook"_s).toStdString()}};
    const Json ler{{"comando", "cat a.txt"}};

    apoio::ServidorSimulado servidor;
    ProviderProfile real = perfil(u"p1"_s);
    real.baseUrl = servidor.url() + u"/v1"_s;
    estado().provedores().definirProvedores({real});
    auto rodada = [](const char* ferramenta, const Json& argumentos) {
        return apoio::Roteiro::eventos(
            {chamadaDaFerramenta(ferramenta, argumentos),
             R"({"choices":[{"index":0,"delta":{},"finish_reason":"tool_calls"}]})", "[DONE]"});
    };
    const apoio::Roteiro fim = apoio::Roteiro::eventos(
        {R"({"choices":[{"index":0,"delta":{"content":"Pronto."},"finish_reason":"stop"}]})", "[DONE]"});
    // One list serves both turns: the first uses four replies, up to the first `fim`, and the
    // resumed one the other three. An extra model round in the first turn would shift the replies
    // of the second.
    servidor.roteirizarEmSequencia(
        "POST", u"/v1/chat/completions"_s,
        {rodada("rodar_comando", post),
         rodada("escrever_arquivo", Json{{"caminho", "a.txt"}, {"conteudo", "um\n"}}),
         rodada("rodar_comando", ler), fim,
         // The resumed turn asks for both commands again.
         rodada("rodar_comando", post), rodada("rodar_comando", ler), fim});
    Conversation conversa = nova(u"c-retomada"_s);
    conversa.projeto = projeto.nome;
    conversa.codigo = true;
    const auto m = rodar(conversa, u"Pode cuidar disso?"_s);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->acoes.size(), 3);
    // Each command must have succeeded, because a failed one would not be confirmed and the
    // resumed turn could rightly run it again.
    for (const AcaoDaIa& a : m->acoes)
        ASSERT_TRUE(a.ok()) << a.saida().toStdString();
    ASSERT_EQ(gancho.pedidosEm(u"/hook"_s).size(), 1);
    ASSERT_TRUE(m->execucao);
    const QList<RegistroDoDiario> diario = m->execucao->diario();
    ASSERT_EQ(diario.size(), 3) << "the record opens at the first call that is not a read";
    EXPECT_EQ(diario[0].ferramenta, u"rodar_comando"_s);
    EXPECT_TRUE(diario[0].confirmado());
    EXPECT_TRUE(diario[0].temEfeito);
    EXPECT_FALSE(diario[2].temEfeito) << "a command that only reads is no effect";

    // The stop: the answer was still streaming, before the turn's end gave the record its
    // proof. Meanwhile the file changed.
    Message interrompida = *m;
    // Rebuilds the interrupted state from the finished answer: back to streaming, without its
    // proof of completion, then prepared as an interruption. The order matters because the
    // preparation works on the message as it stands when it is called.
    interrompida.status = QString::fromLatin1(models::statusStreaming);
    interrompida.execucao->definirComprovante(std::nullopt);
    retomada_duravel::prepararInterrupcao(interrompida, app_state::nowMs());
    aguardar(servicos::db().upsertMessage(interrompida));
    // An open conversation keeps its own copy of the message, so it is replaced as well; otherwise
    // memory would still show the answer as finished.
    if (estado().conversaAberta().ehAberta(conversa.id)) estado().conversaAberta().substituirMensagem(interrompida);
    // Changed outside any turn, so the journal knows nothing of it. A replayed `cat` would still
    // show `um`, a real one shows `dois`.
    apoio::escreverArquivo(raiz + u"/a.txt"_s, "dois\n");

    ASSERT_TRUE(aguardar(estado().missoes().retomarTarefa(conversa.id, m->id, false)))
        << estado().missoes().retomadasRecusadas().value(conversa.id).motivo.toStdString();
    // A true result above means that the resumption was accepted, not that its turn is over, so
    // the test waits until the conversation is no longer busy.
    ate([&] { return !estado().sessoesDoTurno().conversaOcupada(conversa.id); });
    std::optional<Message> retomada;
    // Each match overwrites the one before, which leaves the last assistant message. The id check
    // below makes sure it is the new answer and not the interrupted one.
    for (const Message& outra : mensagensDe(conversa.id))
        if (outra.role == u"assistant") retomada = outra;
    ASSERT_TRUE(retomada);
    ASSERT_NE(retomada->id, m->id);
    ASSERT_EQ(retomada->acoes.size(), 2);
    EXPECT_TRUE(retomada->acoes[0].saida().startsWith(u"AÇÃO JÁ EXECUTADA E CONFIRMADA."_s))
        << retomada->acoes[0].saida().toStdString();
    // The count is still 1 from the first turn, which proves from the receiving side that the
    // reused reply did not post again.
    EXPECT_EQ(gancho.pedidosEm(u"/hook"_s).size(), 1) << "the POST is not sent again";
    EXPECT_FALSE(retomada->acoes[1].saida().startsWith(u"AÇÃO JÁ EXECUTADA"_s));
    // The read carries no effect to protect, so it ran again and shows the file as it was changed
    // during the interruption.
    EXPECT_TRUE(retomada->acoes[1].saida().contains(u"dois"_s)) << retomada->acoes[1].saida().toStdString();
    aguardar(servicos::terminais().fecharTodos());
    qputenv("SHELL", shell);
}
