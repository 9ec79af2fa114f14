/*
 * Follows a prompt from the send call to its stored row, its turn or its queue, the request given
 * to the model, and the Markdown copy kept in the home folder. Prompts enter through enviar() for
 * the open conversation, enviarEm() for one named by id, and entregarEmOutroChat() for a message
 * between conversations. The cases work on shared application state, one store and a scripted
 * transport, so tables either give each case its own conversation or reset that state first. A
 * stopped queue is the usual means of keeping a prompt still while it is examined. The final test
 * covers the folders a background worker may use.
 */
#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/estado_apoio.h"

#include "apoio/permissoes_de_teste.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/plano/plano_da_conversa.h"
#include "core/app_state/raiz/partes_refeitas.h"
#include "core/app_state/religador/religador.h"
#include "core/app_state/servicos.h"
#include "core/app_state/trabalhadores/trabalhadores_da_conversa.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/automacoes/automacoes.h"
#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/pergunta_para_pessoa.h"
#include "core/projetos/casa_lumora.h"
#include "core/tarefas/tarefas.h"
#include "data/historicos_guardados.h"
#include "plataforma/pastas.h"
#include "sinapses/sinapses_estado.h"

#include <QDir>
#include <QFileInfo>

using namespace estado_teste;
using namespace Qt::StringLiterals;

namespace {

// Unless a test replaces the transport's steps, an answer is the text "feito", which several
// checks below compare against.
class Envio : public TurnoDoDono {
protected:
    // Opens a stored conversation of the owner, with its messages.
    Conversation abrir(Conversation c) {
        // The row is stored before the conversation becomes the open one, and the open list is
        // then filled from the store. After this the list on screen and the rows agree, also for a
        // conversation that already had messages.
        aguardar(servicos::db().upsertConversation(c));
        estado().conversaAberta().mudarAtual(c);
        estado().conversaAberta().mudarMensagens(mensagensDe(c.id));
        return c;
    }
    // With its queue stopped, a conversation keeps its prompts as "queued" and starts no turn, so
    // a test can look at the queue without racing an answer.
    static void pausar(const QString& id) {
        estado().envio().definirParadaParaTeste(
            id, ParadaDaFila{QStringLiteral("parada"), MotivoDaParada::desativada});
    }
    // Reads the stored rows, not the open list, so it also shows what happened in conversations
    // that are not open.
    static QList<Message> doUsuario(const QString& id) {
        QList<Message> saida;
        for (const Message& m : mensagensDe(id))
            if (m.role == u"user") saida << m;
        return saida;
    }
    // A conversation listed for delivery: it needs one stored message.
    Conversation comMensagem(const QString& id, const QString& titulo) {
        Conversation c = nova(id);
        c.title = titulo;
        aguardar(servicos::db().upsertConversation(c));
        aguardar(servicos::db().upsertMessage(usuario(id, u"oi"_qs, app_state::nowMs())));
        return c;
    }
};

// An empty result has two causes here: text that is blank once trimmed, and a conversation id that
// does not exist even though the text is good. Neither leaves a conversation behind.
TEST_F(Envio, SoBrancosNaoGuardamNadaENemCriamConversa) {
    EXPECT_EQ(aguardar(estado().envio().enviar(u"  \n\t "_qs)), ResultadoEnvio::vazio);
    EXPECT_FALSE(estado().conversaAberta().atual());
    EXPECT_TRUE(aguardar(servicos::db().listConversations()).isEmpty());
    EXPECT_EQ(aguardar(estado().envio().enviarEm(u"nao-existe"_qs, u"oi"_qs)), ResultadoEnvio::vazio);
}

// The provider is checked before the conversation is made. In the other order a refused first
// prompt would leave an empty conversation in the list.
TEST_F(Envio, SemProvedorRecusaAntesDeCriarConversa) {
    estado().provedores().definirProvedores({});
    EXPECT_EQ(aguardar(estado().envio().enviar(u"olá"_qs)), ResultadoEnvio::indisponivel);
    EXPECT_FALSE(estado().conversaAberta().atual());
    EXPECT_TRUE(aguardar(servicos::db().listConversations()).isEmpty());
}

TEST_F(Envio, EnvioDiretoGuardaConcluidaRodaOTurnoEArquiva) {
    const Conversation c = abrir(nova(u"c1"_qs));
    // The spaces around the text are dropped before storing, so the row holds "pergunta". With the
    // default arguments the call comes back after the turn, so the answer can be checked without
    // polling.
    EXPECT_EQ(aguardar(estado().envio().enviar(u"  pergunta  "_qs)), ResultadoEnvio::enviado);
    const QList<Message> usuarios = doUsuario(c.id);
    ASSERT_EQ(usuarios.size(), 1);
    EXPECT_EQ(usuarios[0].status, u"completed"_qs);
    ASSERT_EQ(usuarios[0].parts.size(), 1);
    EXPECT_EQ(usuarios[0].parts[0].text(), u"pergunta"_qs);
    ASSERT_TRUE(assistente(c.id));
    EXPECT_EQ(assistente(c.id)->text(), u"feito"_qs);
    EXPECT_EQ(transporte->modelos.size(), 1);
    // The open list got the prompt; the local copy names it.
    EXPECT_TRUE(std::any_of(estado().conversaAberta().mensagens().begin(),
                            estado().conversaAberta().mensagens().end(),
                            [&](const Message& m) { return m.id == usuarios[0].id; }));
    // The local copy in the Lumora home ends with the answer the turn wrote last.
    QFile copia(QDir(pastas::inicio()).filePath(u".lumora/chats/c1.md"_qs));
    ASSERT_TRUE(copia.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(copia.readAll());
    EXPECT_TRUE(texto.contains(u"## Você\n\npergunta\n"_qs)) << texto.toStdString();
    // The answer's body, then the empty line after it and the one that closes its section.
    EXPECT_TRUE(texto.endsWith(u"## Lumora\n\nfeito\n\n\n"_qs)) << texto.toStdString();
    EXPECT_FALSE(QFileInfo::exists(QDir(pastas::inicio()).filePath(u"chats/c1.md"_qs)));
}

// Prompts answered one after another in one conversation: once the history was read, an
// answer reads no whole history from SQLite again (the send's local copy, the admission, the
// request and the copy at the end are all given the kept one), and still the request carries
// what the stored rows give, the copy ends with the answer and a read gives the file's rows.
TEST_F(Envio, AnswersInARowReadNoWholeHistoryAndSendWhatTheRowsHold) {
    // A hundred seconds back, so the prepared rows, dated from t0 to t0 + 4, all sort before the
    // prompts sent by the test.
    const qint64 t0 = app_state::nowMs() - 100'000;
    // Builds a message and stores nothing. Inside this test the name hides the helper that reads a
    // stored message back, so reads go through linhasDe and mensagensDe.
    const auto guardada = [](QString conversa, const char* papel, QString texto, qint64 em) {
        Message m(app_state::newId(), std::move(conversa), QString::fromLatin1(papel), {ContentPart::text(texto)}, em,
                  em);
        return m;
    };
    struct Caso {
        const char* nome;
        std::function<QList<Message>(const QString&)> antes;
    };
    const Caso casos[] = {
        {"plain",
         [&](const QString& id) {
             return QList<Message>{guardada(id, "user", u"primeira"_s, t0), guardada(id, "assistant", u"um"_s, t0 + 1)};
         }},
        {"compacted",
         [&](const QString& id) {
             // The two old rows are marked compacted and a summary follows them, then a normal
             // exchange. What the model should receive from this mix is not spelled out here: it
             // is worked out later by montarContexto() from the rows.
             Message velha = guardada(id, "user", u"antiga"_s, t0);
             velha.compacted = true;
             Message resposta = guardada(id, "assistant", u"resposta antiga"_s, t0 + 1);
             resposta.compacted = true;
             return QList<Message>{velha, resposta, guardada(id, "summary", u"falaram de datas"_s, t0 + 2),
                                   guardada(id, "user", u"depois do resumo"_s, t0 + 3),
                                   guardada(id, "assistant", u"certo"_s, t0 + 4)};
         }},
        {"tool results",
         [&](const QString& id) {
             Message feita = guardada(id, "assistant", u"rodei"_s, t0 + 1);
             feita.acoes << AcaoDaIa({.ferramenta = u"rodar_comando"_s,
                                      .rotulo = u"Rodou ls"_s,
                                      .saida = u"a.txt\nb.txt"_s,
                                      .aposTexto = 5});
             return QList<Message>{guardada(id, "user", u"liste"_s, t0), feita};
         }},
    };
    // Asks SQLite directly, past the kept history that the test is about. Reading through the same
    // path as the send would compare the kept copy with itself.
    const auto linhasDe = [](const QString& id) {
        db_desktop::Conexao c = aguardar(servicos::db().db());
        QList<Message> r;
        for (const Linha& l : aguardar(c.consultar(
                 u"SELECT * FROM messages WHERE conversation_id = ? ORDER BY created_at ASC"_s, {QVariant(id)})))
            r << Message::fromRow(l);
        return r;
    };
    // Flattens a request into one line per message, such as "user: pergunta 0", with tool outputs
    // added after " | ". Lists of strings are easy to compare and a mismatch prints readably.
    const auto emTexto = [](const QList<OutMessage>& h) {
        QStringList r;
        for (const OutMessage& o : h) {
            QString s = o.role + u": "_s + o.content;
            for (const RespostaFerramenta& x : o.respostas)
                s += u" | "_s + x.saida;
            r << s;
        }
        return r;
    };
    // The memory learnt every few answers asks the model too, after the answer: only the turns'
    // requests are compared here.
    ASSERT_TRUE(aguardar(servicos::store().setMemoriaAtiva(false)));
    for (const Caso& caso : casos) {
        // The id also names the copy's file, so spaces become hyphens: "tool results" gives
        // "seguida-tool-results".
        const QString id = u"seguida-"_s + QString::fromLatin1(caso.nome).replace(u' ', u'-');
        Conversation c = nova(id);
        aguardar(servicos::db().upsertConversation(c));
        for (const Message& m : caso.antes(id))
            aguardar(servicos::db().upsertMessage(m));
        // Opening reads the history, and it comes before the counters are taken. The three sends
        // below must then manage with what was kept.
        c = abrir(c);
        for (int i = 0; i < 3; ++i) {
            const QString pedido = u"pergunta %1"_s.arg(i);
            // Both counters run on from earlier work, so only the difference within this round
            // means anything. Taking them again each round also leaves out the reads made by the
            // checks of the round before.
            const quint64 leituras = historicosDoBanco().leiturasCompletas();
            const quint64 copias = CasaLumora::copiasGravadas();
            ASSERT_EQ(aguardar(estado().envio().enviar(pedido)), ResultadoEnvio::enviado) << caso.nome;
            // The copy is written off the interface thread, and may land after the turn ends.
            ate([&] {
                return !estado().sessoesDoTurno().conversaOcupada(id) &&
                       CasaLumora::copiasGravadas() != copias;
            });
            // Zero is required from the first send on, not just from the second, since the history
            // was already read when the conversation was opened.
            EXPECT_EQ(historicosDoBanco().leiturasCompletas() - leituras, 0u) << caso.nome << " #" << i;
            // One copy per answer: the turn's, with the prompt and the answer.
            EXPECT_EQ(CasaLumora::copiasGravadas() - copias, 1u) << caso.nome << " #" << i;

            const QList<Message> linhas = linhasDe(id);
            ASSERT_FALSE(linhas.isEmpty());
            EXPECT_EQ(linhas.last().role, u"assistant"_s) << caso.nome;
            EXPECT_EQ(linhas.last().text(), u"feito"_s) << caso.nome;
            // The request: what the rows before its answer give.
            QList<Message> antesDaResposta = linhas;
            antesDaResposta.removeLast();
            // The answer was written after the request left, so it is taken off before the
            // expected request is built. For the first plain round that leaves "primeira", "um"
            // and "pergunta 0".
            const QList<OutMessage> esperado =
                aguardar(estado().motor().montarContexto(perfil(u"p1"_s), c, antesDaResposta));
            ASSERT_FALSE(transporte->historicos.isEmpty());
            EXPECT_EQ(emTexto(transporte->historicos.last()), emTexto(esperado)) << caso.nome << " #" << i;
            // A separate check that the new prompt is in the last message. Without it, a prompt
            // missing from both sides of the comparison above would go unnoticed.
            EXPECT_TRUE(emTexto(transporte->historicos.last()).last().contains(pedido)) << caso.nome;

            // Compares whole rows as JSON text, so a difference in a status, a time or an action
            // counts as much as one in the words.
            QList<QString> lidas, guardadas;
            for (const Message& m : mensagensDe(id))
                lidas << QString::fromStdString(m.toRow().toJson().dump());
            for (const Message& m : linhas)
                guardadas << QString::fromStdString(m.toRow().toJson().dump());
            EXPECT_EQ(lidas, guardadas) << caso.nome;

            QFile copia(QDir(pastas::inicio()).filePath(u".lumora/chats/"_s + id + u".md"_s));
            ASSERT_TRUE(copia.open(QIODevice::ReadOnly)) << caso.nome;
            const QString texto = QString::fromUtf8(copia.readAll());
            EXPECT_TRUE(texto.contains(u"## Você\n\n"_s + pedido + u'\n')) << texto.toStdString();
            EXPECT_TRUE(texto.endsWith(u"## Lumora\n\nfeito\n\n\n"_s)) << texto.toStdString();
        }
    }
}

// A message synced from a device whose clock runs an hour ahead: the prompt, and the answer
// or refusal that follows it, are still read back after it, in that order.
TEST_F(Envio, AMessageDatedAheadStaysBeforeThePromptAndWhatAnswersIt) {
    // A profile without a model does not stop the send: the result is still enviado, and the
    // refusal arrives as an assistant message with status "failed". That message has to follow the
    // same ordering as a real answer.
    struct Caso {
        const char* nome;
        QString modelo;
        const char* status;
    };
    const Caso casos[] = {{"answer", u"modelo-a"_qs, "completed"},
                          {"refusal without a model", QString(), "failed"}};
    for (const Caso& c : casos) {
        estado().provedores().definirProvedores({perfil(u"p1"_qs, c.modelo)});
        const Conversation conversa = abrir(nova(QString::fromLatin1(c.nome)));
        // The first time places the message one hour ahead. It is stored after the conversation
        // was opened, so the open list is loaded again below to contain it before the prompt is
        // sent.
        Message adiante(app_state::newId(), conversa.id, u"assistant"_qs, {ContentPart::text(u"de lá"_qs)},
                        app_state::nowMs() + 3'600'000, app_state::nowMs());
        aguardar(servicos::db().upsertMessage(adiante));
        estado().conversaAberta().mudarMensagens(mensagensDe(conversa.id));
        ASSERT_EQ(aguardar(estado().envio().enviar(u"pergunta"_qs)), ResultadoEnvio::enviado) << c.nome;
        ate([&] { return !estado().sessoesDoTurno().conversaOcupada(conversa.id); });
        const QList<Message> lidas = mensagensDe(conversa.id);
        ASSERT_EQ(lidas.size(), 3) << c.nome;
        EXPECT_EQ(lidas[0].id, adiante.id) << c.nome;
        EXPECT_EQ(lidas[1].role, u"user"_qs) << c.nome;
        EXPECT_EQ(lidas[1].text(), u"pergunta"_qs) << c.nome;
        EXPECT_EQ(lidas[2].role, u"assistant"_qs) << c.nome;
        EXPECT_EQ(lidas[2].status, QString::fromLatin1(c.status)) << c.nome;
        // Strictly less, because equal times would leave the order of two rows undecided. The
        // prompt must pass the message dated ahead, and the answer must pass the prompt.
        EXPECT_LT(lidas[0].createdAt, lidas[1].createdAt) << c.nome;
        EXPECT_LT(lidas[1].createdAt, lidas[2].createdAt) << c.nome;
    }
}

// The local copy is written once per answer, by the answer's turn as it ends, and holds the
// prompt and the answer (a failed answer too); a prompt no turn answers (a stopped queue) is
// copied at once; nothing is written after that.
TEST_F(Envio, TheLocalCopyIsWrittenOncePerAnswerAndStillWhenNoTurnWritesIt) {
    struct Caso {
        const char* nome;
        QList<Passo> passos;
        bool emPausa;
        // The copies written, and how the copy ends.
        quint64 copias;
        QString fim;
    };
    // Each case expects one copy, but from a different moment: the end of an answered turn, the
    // end of a turn that failed, and the send itself when the queue is stopped and no turn will
    // come.
    const Caso casos[] = {
        {"answered", {evento(LlmEvent::delta(u"feito"_s)), evento(LlmEvent::done(std::nullopt))}, false, 1,
         u"## Lumora\n\nfeito\n\n\n"_s},
        {"failed turn", {falha(LlmException(u"caiu"_s))}, false, 1, u"## Lumora\n\n"_s},
        {"stopped queue", {}, true, 1, u"## Você\n\npergunta\n\n\n"_s},
    };
    for (const Caso& caso : casos) {
        const QString id = u"copia-"_s + QString::fromLatin1(caso.nome).replace(u' ', u'-');
        transporte->passos = caso.passos;
        abrir(nova(id));
        if (caso.emPausa) pausar(id);
        // Taken after the conversation is opened and its queue stopped, so the difference below
        // counts just the copies that the send and its turn write.
        const quint64 antes = CasaLumora::copiasGravadas();
        // The third argument goes together with the stopped queue: the prompt is accepted there
        // and the result is enfileiradoEmPausa. In the other two cases it is false and the turn
        // starts, also when that turn is going to fail.
        const ResultadoEnvio r = aguardar(estado().envio().enviar(u"pergunta"_s, {}, caso.emPausa));
        EXPECT_EQ(r, caso.emPausa ? ResultadoEnvio::enfileiradoEmPausa : ResultadoEnvio::enviado) << caso.nome;
        ate([&] {
            return !estado().sessoesDoTurno().conversaOcupada(id) &&
                   CasaLumora::copiasGravadas() - antes >= caso.copias;
        });
        // Nothing more is written after that.
        girar(50);
        EXPECT_EQ(CasaLumora::copiasGravadas() - antes, caso.copias) << caso.nome;
        QFile copia(QDir(pastas::inicio()).filePath(u".lumora/chats/"_s + id + u".md"_s));
        ASSERT_TRUE(copia.open(QIODevice::ReadOnly)) << caso.nome;
        const QString texto = QString::fromUtf8(copia.readAll());
        EXPECT_TRUE(texto.contains(u"## Você\n\npergunta\n"_s)) << caso.nome << texto.toStdString();
        // The exact ending is checked only for the stopped queue. For the two turns the text must
        // merely be present: the failed one is known by its answer heading, whatever is written
        // under it.
        EXPECT_TRUE(caso.emPausa ? texto.endsWith(caso.fim) : texto.contains(caso.fim)) << caso.nome << texto.toStdString();
    }
}

// Blank text does not make the send empty when there is an attachment. The stored prompt must then
// have the attachment as its single part, with no empty text part in front of it.
TEST_F(Envio, SoAnexoNaoTemParteDeTexto) {
    const Conversation c = abrir(nova(u"c1"_qs));
    pausar(c.id);
    const ContentPart anexo = ContentPart::metadado(u"{}"_qs, u"doc"_qs);
    EXPECT_EQ(aguardar(estado().envio().enviar(u"   "_qs, {anexo}, true)),
              ResultadoEnvio::enfileiradoEmPausa);
    const QList<Message> usuarios = doUsuario(c.id);
    ASSERT_EQ(usuarios.size(), 1);
    ASSERT_EQ(usuarios[0].parts.size(), 1);
    EXPECT_EQ(usuarios[0].parts[0].type(), u"doc"_qs);
}

// Fifteen prompts are accepted and the next is refused with filaCheia. The refused one must leave
// no trace: 15 rows, 15 in the queue, and "pedido 14", the fifteenth counting from 0, still last.
TEST_F(Envio, FilaEmPausaGuardaAteQuinzeEODecimoSextoEnche) {
    const Conversation c = abrir(nova(u"c1"_qs));
    pausar(c.id);
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(aguardar(estado().envio().enviar(u"pedido "_qs + QString::number(i), {}, true)),
                  ResultadoEnvio::enfileiradoEmPausa);
    // Busy through its non-empty queue: even a plain send goes to the queue, which is full.
    EXPECT_EQ(aguardar(estado().envio().enviar(u"décimo sexto"_qs)), ResultadoEnvio::filaCheia);
    girar();
    const QList<Message> usuarios = doUsuario(c.id);
    EXPECT_EQ(usuarios.size(), 15);
    for (const Message& m : usuarios)
        EXPECT_EQ(m.status, u"queued"_qs);
    ASSERT_EQ(estado().envio().filaDe(c.id).size(), 15);
    EXPECT_EQ(estado().envio().filaDe(c.id).last().text(), u"pedido 14"_qs);
    EXPECT_TRUE(transporte->modelos.isEmpty());
}

TEST_F(Envio, ConversaOcupadaEnfileiraEDrenaDepois) {
    auto portao = std::make_shared<Portao>();
    transporte->passos = {espera(portao), evento(LlmEvent::delta(u"feito"_qs)),
                          evento(LlmEvent::done(std::nullopt))};
    const Conversation c = abrir(nova(u"c1"_qs));
    // The last argument is false so that the call returns while the turn is still held at the
    // gate. Waiting for the whole answer would hang here, because the gate is opened further down.
    EXPECT_EQ(aguardar(estado().envio().enviar(u"primeiro"_qs, {}, false, false)), ResultadoEnvio::enviado);
    ate([&] { return estado().sessoesDoTurno().conversaGerando(c.id); });
    EXPECT_EQ(aguardar(estado().envio().enviar(u"segundo"_qs, {}, false, false)),
              ResultadoEnvio::enfileirado);
    ASSERT_EQ(estado().envio().filaDe(c.id).size(), 1);
    portao->completar();
    // Both conditions matter. Two requests alone could mean that the second answer is still being
    // written, and no running turn alone could be the moment between the two turns.
    ate([&] { return transporte->modelos.size() == 2 && !estado().sessoesDoTurno().algoAndando(); });
    for (const Message& m : doUsuario(c.id))
        EXPECT_EQ(m.status, u"completed"_qs);
}

// Sending by id works beside the open conversation: the prompt and the answer land in the other
// one, and the open list stays empty. The call returns before the answer exists, so the test polls
// for it.
TEST_F(Envio, SendEmNaoMexeNaConversaAbertaNemEspera) {
    const Conversation aberta = abrir(nova(u"aberta"_qs));
    const Conversation outra = nova(u"outra"_qs);
    aguardar(servicos::db().upsertConversation(outra));
    EXPECT_EQ(aguardar(estado().envio().enviarEm(outra.id, u"para a outra"_qs)), ResultadoEnvio::enviado);
    EXPECT_TRUE(estado().conversaAberta().mensagens().isEmpty());
    ate([&] { return assistente(outra.id).has_value() && !estado().sessoesDoTurno().algoAndando(); });
    EXPECT_EQ(doUsuario(outra.id).size(), 1);
    EXPECT_TRUE(doUsuario(aberta.id).isEmpty());
}

// Plan mode meets three conversations in turn: one that does not support it, an ordinary one, and
// one that belongs to another account. The two refusals are thrown as errors, and they must come
// before the prompt is stored.
TEST_F(Envio, ModoPlanoRecusaZuEPedePlanoNasOutras) {
    Conversation zu = nova(u"zu"_qs);
    zu.zu = true;
    abrir(zu);
    estado().plano().definirModoPlanoParaTeste(zu.id, true);
    try {
        // The message of the error is checked too, hence the explicit catch. If the send returns
        // normally, the next line reports the failure that the catch would have missed.
        aguardar(estado().envio().enviar(u"planeje"_qs));
        ADD_FAILURE() << "no error";
    } catch (const ErroDeEstado& e) {
        EXPECT_EQ(e.mensagem(),
                  u"Modo Plano está disponível em conversas individuais com ferramentas locais."_qs);
    }
    EXPECT_TRUE(mensagensDe(zu.id).isEmpty());

    const Conversation c = abrir(nova(u"c1"_qs));
    estado().plano().definirModoPlanoParaTeste(c.id, true);
    pausar(c.id);
    // A finished plan carried along from earlier. It must not travel with the new request: the
    // stored prompt ends with a single plan part, with no text and the state "pedido", in place of
    // this one.
    const ContentPart velho =
        ContentPart::metadado(u"{\"texto\":\"x\",\"estado\":\"pronto\"}"_qs, u"plano"_qs);
    EXPECT_EQ(aguardar(estado().envio().enviar(u"planeje"_qs, {velho}, true)),
              ResultadoEnvio::enfileiradoEmPausa);
    const QList<Message> usuarios = doUsuario(c.id);
    ASSERT_EQ(usuarios.size(), 1);
    QStringList planos;
    // Collects each plan part rather than the first, so a leftover old plan beside the new one
    // would fail the comparison.
    for (const ContentPart& p : usuarios[0].parts)
        if (p.type() == u"plano") planos << p.text().value_or(QString());
    EXPECT_EQ(planos, QStringList{u"{\"texto\":\"\",\"estado\":\"pedido\"}"_qs});

    // Another owner's conversation: the account check refuses it.
    Conversation alheia = nova(u"alheia"_qs);
    alheia.conta = u"outra@conta"_qs;
    abrir(alheia);
    estado().plano().definirModoPlanoParaTeste(alheia.id, true);
    EXPECT_THROW(aguardar(estado().envio().enviar(u"planeje"_qs)), ErroDeEstado);
    EXPECT_TRUE(mensagensDe(alheia.id).isEmpty());
}

// Goes through the reasons that block a conversation, one state at a time, and compares title,
// explanation and button together. An empty expectation means that nothing stands in the way.
TEST_F(Envio, RecusasNaOrdemDaTabela) {
    // This profile depends on the account: the same provider is refused while the login is being
    // restored and when nobody is logged in, and is accepted once an account is set.
    ProviderProfile casa = perfil(u"casa"_qs);
    casa.presetId = u"lumora"_qs;
    casa.zuSync = true;
    Projeto remoto;
    remoto.nome = u"remoto"_qs;
    remoto.onde = u"ssh"_qs;
    remoto.host = u"127.0.0.1"_qs;
    remoto.usuario = u"ana"_qs;
    servicos::projetos().registrar(remoto);
    // Folders of other devices: one not paired (no key), one without an owner, one paired.
    Projeto semChave;
    semChave.nome = u"da-bia"_qs;
    semChave.onde = u"rede"_qs;
    semChave.host = u"192.168.0.7"_qs;
    semChave.dono = u"Notebook da Bia"_qs;
    semChave.caminho = u"/home/bia/app"_qs;
    // Starts as a copy of the unpaired folder and drops the owner. The refusal then has no device
    // name to show and falls back to the host.
    Projeto semDono = semChave;
    semDono.nome = u"sem-dono"_qs;
    semDono.dono.clear();
    semDono.caminho = u"/home/bia/outro"_qs;
    Projeto pareado = semChave;
    pareado.nome = u"pareado"_qs;
    pareado.caminho = u"/home/bia/pareado"_qs;
    // This key and the fingerprint below are what separates the paired folder from the other two,
    // and it is the only one of the three that may be used.
    pareado.ficha = u"chave-da-bia-123"_qs;
    pareado.impressao = QString(64, u'b');
    for (const Projeto& p : {semChave, semDono, pareado})
        servicos::projetos().registrar(p);

    struct Caso {
        const char* nome;
        std::function<void()> preparar;
        std::optional<MotivoIndisponivel> esperado;
    };
    // Makes a code conversation the open one without storing it. Its id is "c", the same id used
    // to set and clear the reconnecting flag.
    const auto codigo = [](const QString& projeto) {
        Conversation c = nova(u"c"_qs);
        c.codigo = true;
        c.projeto = projeto;
        estado().conversaAberta().mudarAtual(c);
    };
    const QList<Caso> casos = {
        {"sem provedor", [] { estado().provedores().definirProvedores({}); },
         MotivoIndisponivel{u"Nenhum modelo configurado."_qs, u"Escolha um provedor de IA para começar."_qs,
                            u"Configurar"_qs}},
        {"casa carregando",
         [&] {
             estado().provedores().definirProvedores({casa});
             estado().sessaoDaConta().definirCarregandoContaParaTeste(true);
         },
         MotivoIndisponivel{u"Reconectando sua conta…"_qs,
                            u"Restaurando o login da última sessão. Aguarde um instante."_qs, std::nullopt}},
        {"casa sem conta", [&] { estado().provedores().definirProvedores({casa}); },
         MotivoIndisponivel{u"Não conectado à sua conta Lumora."_qs,
                            u"Entre na conta para o chat e o histórico voltarem."_qs, u"Entrar"_qs}},
        {"casa com conta",
         [&] {
             estado().provedores().definirProvedores({casa});
             estado().sessaoDaConta().definirContaParaTeste(EstadoComConta::contaDe("u1", "eu@x.com"));
         },
         std::nullopt},
        {"codigo sem pasta", [&] { codigo(QString()); },
         MotivoIndisponivel{
             u"Escolha a pasta do projeto."_qs,
             u"No modo código a IA mexe em arquivos — ela precisa saber onde. Pode ser uma pasta "
             u"deste aparelho, de um servidor por SSH ou de outro aparelho seu."_qs,
             u"Escolher pasta"_qs}},
        {"codigo sem pasta com historico",
         [&] {
             // The same missing folder as in the case before, but with one message already in the
             // conversation. The history lifts the refusal, so an existing conversation is not
             // blocked.
             codigo(QString());
             estado().conversaAberta().mudarMensagens(QList<Message>{usuario(u"c"_qs, u"oi"_qs, 1)});
         },
         std::nullopt},
        {"ssh religando",
         [&] {
             // Same SSH project as the next case. While the reconnecting flag is set the person is
             // told to wait and gets no button; without it the refusal offers to reconnect.
             codigo(u"remoto"_qs);
             estado().religador().definirReconectandoParaTeste(u"c"_qs, true);
         },
         MotivoIndisponivel{u"Reconectando com ana@127.0.0.1…"_qs,
                            u"Abrindo uma nova sessão SSH. Isso pode levar até 15 segundos."_qs,
                            std::nullopt}},
        {"ssh sem terminal", [&] { codigo(u"remoto"_qs); },
         MotivoIndisponivel{u"Sem conexão com ana@127.0.0.1."_qs,
                            app_state::detalheDaFalhaRemota(std::nullopt, false), u"Reconectar"_qs}},
        {"projeto fora dos recentes", [&] { codigo(u"desconhecido"_qs); }, std::nullopt},
        {"pasta de outro aparelho sem ligação", [&] { codigo(u"da-bia"_qs); },
         MotivoIndisponivel{u"Sem ligação com Notebook da Bia."_qs,
                            u"Peça o código de novo no aparelho que está compartilhando."_qs, std::nullopt}},
        {"pasta de outro aparelho sem dono", [&] { codigo(u"sem-dono"_qs); },
         MotivoIndisponivel{u"Sem ligação com 192.168.0.7."_qs,
                            u"Peça o código de novo no aparelho que está compartilhando."_qs, std::nullopt}},
        {"pasta de outro aparelho pareada", [&] { codigo(u"pareado"_qs); }, std::nullopt},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Back to a usable state before each case, since everything set by preparar() is shared.
        // Without this, the loading flag of "casa carregando" would still be on in "casa sem
        // conta" and give the wrong refusal.
        estado().provedores().definirProvedores({perfil(u"p1"_qs)});
        estado().conversaAberta().fechar();
        estado().conversaAberta().mudarMensagens(QList<Message>{});
        estado().sessaoDaConta().definirCarregandoContaParaTeste(false);
        estado().sessaoDaConta().definirContaParaTeste(std::nullopt);
        estado().religador().definirReconectandoParaTeste(u"c"_qs, false);
        caso.preparar();
        // Asks for the reason without sending anything, so the table needs no transport and no
        // stored messages.
        EXPECT_EQ(estado().envio().porQueNaoDaParaConversar(), caso.esperado);
    }
}

// The answers of entregarEmOutroChat() are plain sentences for the caller to read, so the test
// fixes their wording. Success is "ok:" followed by the title of the conversation that received
// the message.
TEST_F(Envio, EntregaEmOutroChat) {
    const Conversation origem = comMensagem(u"origem"_qs, u"Origem"_qs);
    const Conversation alvo = comMensagem(u"alvo"_qs, u"Relatório semanal"_qs);
    // Six titles match "rascunho", one more than the answer lists: the check below counts five
    // names.
    for (int i = 0; i < 6; ++i)
        comMensagem(u"r"_qs + QString::number(i), u"Rascunho "_qs + QString::number(i));
    pausar(alvo.id);

    // The spaces around the message are there on purpose: what is delivered must be "bom dia".
    const auto entregar = [&](const QString& chat, const QString& origemId = u"origem"_qs) {
        return aguardar(estado().envio().entregarEmOutroChat(chat, u"  bom dia  "_qs, origemId));
    };
    EXPECT_EQ(aguardar(estado().envio().entregarEmOutroChat(u" "_qs, u"x"_qs, u"origem"_qs)),
              u"Diga qual conversa e o que mandar."_qs);
    EXPECT_EQ(entregar(u"nada disso"_qs), u"Nao achei conversa com \"nada disso\"."_qs);
    const QString varias = entregar(u"rascunho"_qs);
    EXPECT_TRUE(varias.startsWith(u"Mais de uma conversa casa com \"rascunho\": \""_qs))
        << varias.toStdString();
    EXPECT_TRUE(varias.endsWith(u"\". Diga qual."_qs));
    EXPECT_EQ(varias.count(u"\"Rascunho "_qs), 5);
    // The calling conversation is recognised however it was named, by its id "origem" or by
    // "ORIG", a part of its title in other letter case.
    const QString aqui = u"Essa e a conversa de agora — nao da para mandar para si mesma."_qs;
    EXPECT_EQ(entregar(u"origem"_qs), aqui);
    EXPECT_EQ(entregar(u"ORIG"_qs), aqui);

    // Part of the title is enough and letter case does not matter: "SEMANAL" finds "Relatório
    // semanal". The queue is stopped, so the message stays there to be read.
    EXPECT_EQ(entregar(u"SEMANAL"_qs), u"ok:Relatório semanal"_qs);
    ASSERT_EQ(estado().envio().filaDe(alvo.id).size(), 1);
    const Message recado = estado().envio().filaDe(alvo.id).first();
    EXPECT_EQ(recado.text(), u"[recado da conversa \"Origem\"]\n\nbom dia"_qs);
    EXPECT_EQ(recado.status, u"queued"_qs);
    // The "oi" that comMensagem() stored, plus this delivery.
    EXPECT_EQ(doUsuario(alvo.id).size(), 2);

    // From a conversation that is not listed: no heading line.
    EXPECT_EQ(entregar(u"alvo"_qs, u"fantasma"_qs), u"ok:Relatório semanal"_qs);
    EXPECT_EQ(estado().envio().filaDe(alvo.id).last().text(), u"bom dia"_qs);

    // Two messages are already waiting, so thirteen more make fifteen. The delivery after the loop
    // is the first one refused, which shows that this path obeys the same limit as a typed prompt.
    for (int i = 0; i < 13; ++i)
        entregar(u"alvo"_qs);
    EXPECT_EQ(entregar(u"alvo"_qs), u"A conversa \"Relatório semanal\" esta com a fila cheia agora."_qs);
    EXPECT_EQ(estado().envio().filaDe(alvo.id).size(), 15);
}

// The tool that sends to another conversation, on the real queue: words that name two
// conversations list both to the person, and the message goes to the one picked, after a
// confirmation that names it.
TEST_F(Envio, ARecadoToWordsThatNameTwoConversationsGoesToTheOnePicked) {
    // Two titles contain "relatório" and the other two do not, so the question must offer exactly
    // those two. Both candidates have their queues stopped, and a message sent to the wrong one
    // would be found waiting there.
    comMensagem(u"origem"_qs, u"Origem"_qs);
    const Conversation semanal = comMensagem(u"semanal"_qs, u"Relatório semanal"_qs);
    const Conversation mensal = comMensagem(u"mensal"_qs, u"Relatório mensal"_qs);
    comMensagem(u"outra"_qs, u"Lista de compras"_qs);
    pausar(semanal.id);
    pausar(mensal.id);
    servicos::ferramentas().aoEntregarEmOutroChat = [](QString chat, QString mensagem, QString origem) {
        return AppState::instance().envio().entregarEmOutroChat(std::move(chat), std::move(mensagem),
                                                                std::move(origem));
    };
    QList<PerguntaParaPessoa> mostradas;
    // Plays the person: notes the question and picks "Relatório mensal" at once. The tool gave
    // only "relatório", so this reply is what decides the target.
    PerguntaParaPessoa::responsavel() = [&](Zona,
                                            PerguntaParaPessoa p) -> QCoro::Task<std::optional<QString>> {
        mostradas << p;
        co_return std::optional<QString>(u"Relatório mensal"_qs);
    };
    // The door open: the confirmation of the target is asked anyway, and alone.
    aguardar(servicos::permissoes().definir(Zona{}, Capacidade::agentes, Permissao::permitir));
    QStringList confirmacoes;
    apoio::pedidosDeTeste().autorizacao = [&](Zona, Capacidade,
                                              PedidoDeAutorizacao p) -> QCoro::Task<bool> {
        confirmacoes << p.pedido;
        co_return true;
    };

    const Acao a = aguardar(
        servicos::ferramentas().executar(Zona{}, u"mandar_para_outro_chat"_qs,
                                         Json{{"chat", "relatório"}, {"mensagem", "bom dia"}}, u"origem"_qs));
    // Both hooks outlive the test, and the question handler holds a reference to a local list.
    // They are cleared before the first assertion because a failing ASSERT returns from the test
    // on the spot.
    PerguntaParaPessoa::responsavel() = nullptr;
    servicos::ferramentas().aoEntregarEmOutroChat = nullptr;

    ASSERT_TRUE(a.ok) << a.saida.toStdString();
    ASSERT_EQ(mostradas.size(), 1);
    // Sorted on a copy, since the order in which the conversations are offered is not part of what
    // is checked.
    QStringList opcoes = mostradas[0].opcoes;
    opcoes.sort();
    EXPECT_EQ(opcoes, (QStringList{u"Relatório mensal"_qs, u"Relatório semanal"_qs}));
    // The person must choose one of the listed conversations; free text could name a target that
    // was never offered.
    EXPECT_FALSE(mostradas[0].permitirOutra);
    EXPECT_TRUE(mostradas[0].pergunta.endsWith(u"bom dia"_qs));
    // Exactly one confirmation, naming the chosen title and the full message. A second entry would
    // mean that the already allowed permission was asked about as well.
    EXPECT_EQ(confirmacoes, QStringList{u"Para a conversa: Relatório mensal\n\nbom dia"_qs});
    ASSERT_EQ(estado().envio().filaDe(mensal.id).size(), 1);
    EXPECT_EQ(estado().envio().filaDe(mensal.id).first().text(),
              u"[recado da conversa \"Origem\"]\n\nbom dia"_qs);
    EXPECT_TRUE(estado().envio().filaDe(semanal.id).isEmpty());
}

// Another local account's conversations are neither reached nor named: only the calling
// conversation's owner's conversations receive a message.
TEST_F(Envio, EntregaSoEntreConversasDoMesmoDono) {
    // The two report titles would be ambiguous if both accounts counted. The owner is therefore
    // applied before matching: "relatório" finds one conversation and is delivered without a
    // question.
    comMensagem(u"origem"_qs, u"Origem"_qs);
    const Conversation minha = comMensagem(u"minha"_qs, u"Relatório meu"_qs);
    Conversation alheia = nova(u"alheia"_qs);
    alheia.title = u"Relatório da Ana"_qs;
    alheia.conta = u"ana@exemplo.com"_qs;
    aguardar(servicos::db().upsertConversation(alheia));
    aguardar(servicos::db().upsertMessage(usuario(alheia.id, u"oi"_qs, app_state::nowMs())));
    pausar(minha.id);
    pausar(alheia.id);

    const auto entregar = [&](const QString& chat) {
        return aguardar(estado().envio().entregarEmOutroChat(chat, u"oi"_qs, u"origem"_qs));
    };
    // The second and third cases try the other account's conversation by title and by its exact
    // id. Both get the same answer as words that match nothing, so the reply does not reveal that
    // it exists.
    const struct {
        QString chat;
        QString resposta;
    } casos[] = {
        {u"relatório"_qs, u"ok:Relatório meu"_qs},
        {u"ana"_qs, u"Nao achei conversa com \"ana\"."_qs},
        {u"alheia"_qs, u"Nao achei conversa com \"alheia\"."_qs},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.chat.toStdString());
        EXPECT_EQ(entregar(c.chat), c.resposta);
    }
    // Of the three deliveries only the first was accepted, so the owner's queue holds one message
    // and the other account's holds none.
    EXPECT_TRUE(estado().envio().filaDe(alheia.id).isEmpty());
    EXPECT_EQ(estado().envio().filaDe(minha.id).size(), 1);
}

// A prompt that had already left the queue and comes back keeps its turn: it goes to the head,
// ahead of b and c, which were waiting before it returned.
TEST_F(Envio, PedidoDevolvidoPassaAFrenteDosQueChegaramDepois) {
    const Conversation c = abrir(nova(u"c1"_qs));
    pausar(c.id);
    aguardar(estado().envio().enviar(u"b"_qs, {}, true));
    aguardar(estado().envio().enviar(u"c"_qs, {}, true));
    // Stored directly and not sent, as a prompt whose turn was about to start. It takes no place
    // in the queue until it is handed back below.
    const Message a = usuario(c.id, u"a"_qs, app_state::nowMs());
    aguardar(servicos::db().upsertMessage(a));
    aguardar(estado().envio().reenfileirarAguardandoVaga(c, a));
    QStringList ordem;
    for (const Message& m : estado().envio().filaDe(c.id))
        ordem << m.text();
    EXPECT_EQ(ordem, (QStringList{u"a"_qs, u"b"_qs, u"c"_qs}));
    // The place in the queue and the place in the open list are separate: the returned prompt is
    // first to be served and last in the list.
    EXPECT_EQ(estado().conversaAberta().mensagens().last().id, a.id);
    const auto devolvido = guardada(c.id, a.id);
    ASSERT_TRUE(devolvido);
    EXPECT_EQ(devolvido->status, u"queued"_qs);
}

} // namespace

namespace {

// A background worker's work runs inside the fence of the companion owning its conversation.
TEST_F(EstadoTeste, AWorkerRunsInItsCompanionsFenceOrNotAtAll) {
    abrirStore();
    partes_da_raiz::refazerAutomacoes();
    // Stores a conversation with the given origin and nothing else. Whether a companion stands
    // behind it is decided by what is registered afterwards.
    auto guardar = [](const QString& id, const QString& origem) {
        Conversation c = conversa(id);
        c.origem = origem;
        aguardar(servicos::db().upsertConversation(c));
    };
    guardar(u"livre"_s, {});
    guardar(u"da-sinapse"_s, u"sinapse"_s);
    guardar(u"da-rotina"_s, {});
    guardar(u"cercada"_s, u"sinapse"_s);
    guardar(u"pausada"_s, u"sinapse"_s);
    // Ties "da-rotina" to the companion "z9" by way of a routine, as the conversation itself has
    // no origin set. No companion "z9" is registered here, so a worker there must be refused and
    // not run unfenced.
    Automacao rotina;
    rotina.id = u"a1"_s;
    rotina.sinapseId = u"z9"_s;
    rotina.conversaId = u"da-rotina"_s;
    aguardar(servicos::automacoes().adicionarDaSinapse(rotina));
    // Two companions with one folder each: "z1" is active and owns "cercada", "z2" is paused and
    // owns "pausada". The conversation "da-sinapse" gets none, although its origin says that one
    // should exist.
    estado().sinapses().registrarParaTeste(Zerudad{u"z1"_s, {}, {}, u"ativa"_s}, u"cercada"_s,
                                           {u"/srv/z1"_s});
    estado().sinapses().registrarParaTeste(Zerudad{u"z2"_s, {}, {}, u"pausada"_s}, u"pausada"_s,
                                           {u"/srv/z2"_s});

    struct Caso {
        const char* conversa;
        bool areaParalela;
        std::optional<QStringList> cerca; // the fence the work saw; none when it ran unfenced
        const char* erro;                 // the refusal; empty when the work ran
    };
    // An ordinary conversation runs unfenced, one with an active companion runs in that
    // companion's folders, and one whose companion is paused or cannot be found is refused.
    // Running without a fence in the last situation would give the work more reach than its owner
    // allows.
    const Caso casos[] = {
        {"livre", false, std::nullopt, ""},
        {"cercada", false, QStringList{u"/srv/z1"_s}, ""},
        // A worker in its own area runs there, whoever owns the conversation.
        {"pausada", true, std::nullopt, ""},
        {"pausada", false, std::nullopt, "Esta Zerudad está pausada."},
        {"da-sinapse", false, std::nullopt, "Abra a Zerudad na sua conta antes de continuar."},
        {"da-rotina", false, std::nullopt, "Abra a Zerudad na sua conta antes de continuar."},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(std::string(k.conversa) + (k.areaParalela ? " (parallel area)" : ""));
        Tarefa t;
        t.id = u"t1"_s;
        t.conversaId = QString::fromUtf8(k.conversa);
        t.areaParalela = k.areaParalela;
        // Filled in by the action itself, so it tells two things: whether the work ran at all, and
        // which zone it was given.
        std::optional<Zona> vista;
        std::function<QCoro::Task<>(Zona)> acao = [&vista](Zona z) -> QCoro::Task<> {
            vista = z;
            co_return;
        };
        QString erro;
        try {
            // The zone passed in is a default one. Any fence seen by the action was therefore put
            // there by this call, from the owner of the task's conversation.
            aguardar(estado().trabalhadores().naCercaDaSinapse(t, Zona{}, acao));
        } catch (const ErroDeEstado& e) {
            erro = e.mensagem();
        }
        EXPECT_EQ(erro, QString::fromUtf8(k.erro));
        // A refusal must come before the action runs, so the zone stays unset and the checks on
        // its contents are skipped.
        if (*k.erro) {
            EXPECT_FALSE(vista);
            continue;
        }
        ASSERT_TRUE(vista);
        // For "cercada" this is the list with "/srv/z1". Where no fence is expected the field must
        // be unset, which is not the same as an empty list of folders.
        EXPECT_EQ(vista->cercaDaSinapse, k.cerca);
        EXPECT_EQ(vista->tarefaParalela, k.areaParalela);
    }
    partes_da_raiz::refazerAutomacoes();
}

} // namespace
