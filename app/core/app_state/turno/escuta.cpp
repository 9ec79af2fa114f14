// The stream listener of a turn: one call of the model through the tool loop, its
// events applied to the answer being written, coalesced repaints and saves, the
// silence guard and the inactivity limit, and the ends that leave the session clean
// for the next call. It never sets the answer's final status: the turn does. Also the
// reading of token counts from a usage map.

#include "core/app_state/servicos.h"
#include "core/app_state/turno/escuta.h"
#include "core/tarefas/tarefas.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/conta/sessao_da_conta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/midias_geradas.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/app_state/turno/texto_publico.h"
#include "core/app_state/turno/turno.h"
#include "core/base/assincrono.h"
#include "core/base/atividade.h"
#include "core/base/depuracao.h"
#include "core/diagnostico/relato_automatico.h"
#include "core/ferramentas/ferramentas.h"
#include "core/ferramentas/geracao_midia.h"
#include "core/ferramentas/midias_geradas.h"
#include "core/registros/ids.h"
#include "core/texto/contexto_interno.h"
#include "core/texto/idioma.h"
#include "core/turno/conclusao_tarefa.h"

#include "core/portas/orcamento_ciclo_ferramentas.h"

#include <QCoro/QCoroAsyncGenerator>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <utility>

namespace {

// The turn's subscription to the loop's stream: cancelling aborts the request in flight.
class AssinaturaDoTurno : public AssinaturaDeFluxo {
public:
    // Holds the same token that goes into the request options and that the reading loop checks, so
    // one cancel reaches both the request and the loop.
    explicit AssinaturaDoTurno(std::shared_ptr<CancelamentoDaResposta> c) : _c(std::move(c)) {}
    QCoro::Task<> cancelar() override {
        _c->cancelar();
        co_return;
    }

private:
    std::shared_ptr<CancelamentoDaResposta> _c;
};

// A steady instant for the silence limits: the test clock when one is installed, else a
// monotonic clock that a change of the wall clock does not move.
qint64 instanteMs() {
    if (relogio::RelogioManual::atual()) return relogio::agoraMs();
    // Initialised once, on the first call, so the values count from that moment. Subtract two of
    // them; one alone is not a time of day.
    static const QElapsedTimer inicio = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return inicio.elapsed();
}

// The listening state of one call.
struct Escuta {
    // Shared because the session holds it too while the call runs, and because both timers use it
    // as the context object of their connections.
    std::shared_ptr<SinalDeFim> fim = std::make_shared<SinalDeFim>();
    std::exception_ptr erro;
    // The text exactly as the model sent it, before the public filter. Withdrawals count
    // characters from the end of this text, not of the filtered one, so the two must stay apart.
    QString bruto;
    TextoPublicoProgressivo publico;
    // The answer's parts other than text. The message parts are rebuilt as the current text
    // followed by this list, so a part that is in neither place is lost at the next rebuild.
    QList<ContentPart> midias;
    // The silence guard and the inactivity limit run from the latest piece and the latest
    // event. A piece does not start them over (a timer stopped and started again per delta):
    // it notes its time, and a timer that fires early waits out the rest.
    std::unique_ptr<relogio::Temporizador> guarda;
    qint64 ultimaPeca = 0;
    relogio::Temporizador inatividade;
    qint64 limiteDeInatividade = 0;
    qint64 ultimoEvento = 0;
    // Tells the end of the call that the server never closed the stream, so that cancelling it is
    // not waited for.
    bool fechadoPorSilencio = false;
    // Pieces arrived that the turn's text and the message parts don't show yet.
    bool atrasada = false;
    // Likewise for the reasoning.
    bool raciocinioAtrasado = false;
    // Inactivity limits that ran out in a row while a tool was running. Any event sets it back to
    // zero.
    int expiracoes = 0;
    int tolerancia = app_state::kToleranciaDeExpiracoes;
    // Set when the call ended: late events of a stream still closing change nothing.
    bool encerrada = false;
    std::shared_ptr<CancelamentoDaResposta> cancelamento;

    // The first completion wins.
    void completar(std::exception_ptr e = nullptr) {
        // Several sources race to end the call: the end event, an error, either timer and the end
        // of the stream. The error is stored before the signal completes, so whoever wakes on the
        // signal reads the matching result, and a later error cannot turn a finished call into a
        // failed one.
        if (fim->completado()) return;
        erro = e;
        fim->completar();
    }
};

// Whether a text has nothing but blanks; stops at the first visible character, so a
// long answer costs nothing here.
bool soEspacos(const QString& s) {
    // An empty text also counts as blank, since all_of is true for an empty range.
    return std::all_of(s.cbegin(), s.cend(), [](QChar c) { return c.isSpace(); });
}

// Media a tool run attached to the answer while the route streams (a generated image)
// joins the listener's own list, so rebuilding the parts from the text never drops it.
void adotarMidiasDaResposta(QList<ContentPart>& midias, const QList<ContentPart>& partes) {
    for (const ContentPart& p : partes) {
        if (p.type() == u"text") continue;
        // Parts are compared by their encoded JSON, so two parts with identical content count as
        // one and adopting the same list twice adds nothing.
        const bool conhecida = std::any_of(midias.cbegin(), midias.cend(), [&p](const ContentPart& q) {
            return q.jsonCodificado() == p.jsonCodificado();
        });
        if (!conhecida) midias << p;
    }
}

} // namespace

namespace app_state {

// Text goes first as a single part, and the text parts already in the list are dropped in its
// favour. For example, "Oi" with [text "O", image] gives [text "Oi", image], while an empty text
// gives just [image], with no empty text part.
QList<ContentPart> combinarTextoEMidias(const QString& texto, const QList<ContentPart>& partes) {
    QList<ContentPart> lista;
    if (!texto.isEmpty()) lista << ContentPart::text(texto);
    for (const ContentPart& p : partes)
        if (p.type() != u"text") lista << p;
    return lista;
}

// Turns tools that were announced but never got a result into actions of the message, so they
// don't vanish from the answer. The success of the call decides how they are marked: done after a
// good end, failed with an explanation otherwise.
void preservarFerramentasAnunciadas(Message& mensagem, const QList<FerramentaIntercalada>& anunciadas,
                                    bool concluida) {
    // The key is tool, a null character and label. The separator keeps pairs such as "ab" + "c"
    // and "a" + "bc" apart. Existing actions fill the set first, so a tool already recorded under
    // the same label is not added twice.
    QSet<QString> chaves;
    for (const AcaoDaIa& a : mensagem.acoes)
        chaves.insert(a.ferramenta() + QChar(0) + a.rotulo());
    QList<AcaoDaIa> acoes = mensagem.acoes;
    for (const FerramentaIntercalada& f : anunciadas) {
        // Tool and label stand in for each other when one is empty; a record with neither is
        // skipped.
        const QString ferramenta = f.ferramenta.isEmpty() ? f.rotulo : f.ferramenta;
        const QString rotulo = f.rotulo.isEmpty() ? f.ferramenta : f.rotulo;
        if (ferramenta.isEmpty()) continue;
        const QString chave = ferramenta + QChar(0) + rotulo;
        if (chaves.contains(chave)) continue;
        chaves.insert(chave);
        AcaoDaIa::Campos c;
        c.ferramenta = ferramenta;
        c.rotulo = rotulo;
        c.ok = concluida;
        if (!concluida)
            c.detalhe =
                QStringLiteral("A ferramenta foi iniciada, mas o resultado não chegou ao aplicativo.");
        c.aposTexto = f.aposTexto;
        acoes << AcaoDaIa(c);
    }
    mensagem.acoes = acoes;
}

} // namespace app_state

// Runs in three stages: it builds the listening state and the handlers, opens the stream detached
// and waits on the end signal, then cleans the session up. Failures are held as exception pointers
// until the cleanup is done and rethrown last, so an early return or throw between the wait and
// the end would leave tools, timers or session fields behind.
QCoro::Task<> MotorDoTurno::_escutar(std::shared_ptr<Turno> t) {
    auto sessao = t->sessao;
    // The answer is the turn's placeholder; the pointer keeps the turn alive for the
    // partial saves that may fire after this call returned.
    std::shared_ptr<Message> m(t, &*t->placeholder);
    auto e = std::make_shared<Escuta>();
    // The call continues whatever text the turn already has, so pieces of a later call are
    // appended to the answer instead of replacing it.
    e->bruto = t->textoDaResposta;
    e->publico = TextoPublicoProgressivo(contexto_interno::textoPublicoDoModelo(t->textoDaResposta));
    for (const ContentPart& p : m->parts)
        if (p.type() != u"text") e->midias << p;
    // Both the conversation's flag and the account's mode must be on. The result picks the tool
    // tolerance here and the inactivity limit further down.
    const bool zu =
        t->conversa.zu && _anfitriao.sessaoDaConta().conta() && _anfitriao.sessaoDaConta().conta()->zu_mode;
    e->tolerancia = zu ? app_state::kToleranciaDeExpiracoesZu : app_state::kToleranciaDeExpiracoes;
    sessao->fimDaResposta = e->fim;

    const QString conversaId = t->conversa.id;
    // Where in the answer a tool belongs, as a length in UTF-16 units without the blanks at either
    // end: "Vou ler. " gives 8. It reads the turn's text, so pending pieces must be folded in
    // first, as the dispatcher does before the handlers that use it.
    auto posicao = [t] { return qint64(t->textoDaResposta.trimmed().size()); };
    auto atualizarPartes = [t, m, e] {
        adotarMidiasDaResposta(e->midias, m->parts);
        m->parts = app_state::combinarTextoEMidias(t->textoDaResposta, e->midias);
    };
    // Brings the turn's text, the parts and the live copy up to the pieces received.
    // Weak: the session outlives this call and must not keep the turn alive.
    sessao->sincronizarViva = [tf = std::weak_ptr<Turno>(t), ef = std::weak_ptr<Escuta>(e),
                               sf = std::weak_ptr<SessaoDeConversa>(sessao)] {
        const auto t = tf.lock();
        const auto e = ef.lock();
        const auto s = sf.lock();
        if (!t || !e || !s || !(e->atrasada || e->raciocinioAtrasado)) return;
        // Reading the flag also clears it, so the parts are rebuilt once per batch of pieces and
        // not on every call.
        if (std::exchange(e->atrasada, false)) {
            t->textoDaResposta = e->publico.publico();
            adotarMidiasDaResposta(e->midias, t->placeholder->parts);
            t->placeholder->parts = app_state::combinarTextoEMidias(t->textoDaResposta, e->midias);
        }
        if (std::exchange(e->raciocinioAtrasado, false)) t->placeholder->reasoning = t->textoDoRaciocinio;
        s->respostaViva = *t->placeholder;
    };
    auto pedirRepintura = [this, sessao] { _sessoesDoTurno().agendarPintura(sessao); };
    // Scheduled save, for changes that come often. The next helper queues the save at once and is
    // used for results, media and other facts that arrive one by one.
    auto salvarParcial = [this, sessao, m] {
        sessao->respostaViva = *m;
        _sessoesDoTurno().agendarPersistenciaParcial(sessao, m);
    };
    auto salvarJa = [this, sessao, m] {
        sessao->respostaViva = *m;
        _sessoesDoTurno().enfileirarPersistencia(sessao, *m);
    };
    auto cancelarGuarda = [e] { e->guarda.reset(); };
    auto armarGuarda = [e, t, sessao, conversaId] {
        // Silence hints at a finished answer only when there is visible text and no tool is
        // running; otherwise the guard is dropped. While pieces are pending the turn's text lags
        // behind, so the filtered text is checked instead.
        if (soEspacos(e->atrasada ? e->publico.publico() : t->textoDaResposta) ||
            !sessao->ferramentasEmCurso.isEmpty()) {
            e->guarda.reset();
            return;
        }
        e->ultimaPeca = instanteMs();
        if (e->guarda && e->guarda->ativo()) return;
        if (!e->guarda) {
            e->guarda = std::make_unique<relogio::Temporizador>();
            // Weak: the timer belongs to the listening state.
            std::weak_ptr<Escuta> fraca = e;
            QObject::connect(e->guarda.get(), &relogio::Temporizador::disparou, e->fim.get(), [fraca, sessao,
                                                                                              conversaId] {
                const auto e = fraca.lock();
                if (!e || e->fim->completado() || !sessao->ferramentasEmCurso.isEmpty()) return;
                // The timer counts from its start, not from the latest piece. If it started at 0
                // and the last piece came at 3000 ms, it fires with the limit minus 3000 elapsed
                // and is set again for the missing 3000.
                const qint64 passou = instanteMs() - e->ultimaPeca;
                if (passou < app_state::kSilencioAposTextoMs) {
                    e->guarda->iniciar(app_state::kSilencioAposTextoMs - passou);
                    return;
                }
                e->fechadoPorSilencio = true;
                depuracao::escrever(
                    QStringLiteral("[stream] ") + conversaId +
                    QStringLiteral(" entregou a resposta, mas não encerrou; fechando após silêncio do "
                                   "servidor"));
                // Completes without an error: the text was delivered, so the call goes through the
                // success end.
                e->completar();
            });
        }
        e->guarda->iniciar(app_state::kSilencioAposTextoMs);
    };

    // Runs for each piece of text, so it does little: it updates the raw and filtered texts and
    // raises the flag. The turn's text and the parts are rebuilt later, when the session is
    // synchronised.
    auto aoTexto = [=, this](const LlmEvent& ev) {
        atividade::marcar(QStringLiteral("streaming"));
        e->bruto += ev.text;
        e->publico.atualizar(e->bruto);
        e->atrasada = true;
        pedirRepintura();
        _sessoesDoTurno().agendarPersistenciaParcial(sessao, m);
        armarGuarda();
    };
    auto aoRaciocinio = [=, this](const LlmEvent& ev) {
        t->textoDoRaciocinio += ev.raciocinio.isEmpty() ? ev.text : ev.raciocinio;
        e->raciocinioAtrasado = true;
        pedirRepintura();
        _sessoesDoTurno().agendarPersistenciaParcial(sessao, m);
        if (!soEspacos(e->atrasada ? e->publico.publico() : t->textoDaResposta)) armarGuarda();
    };
    auto aoRetirarTexto = [=, this](const LlmEvent& ev) {
        // Clamped so that a withdrawal larger than the text empties it instead of giving a
        // negative length: with 100 characters, withdrawing 30 leaves 70 and withdrawing 150
        // leaves 0.
        const qint64 fica = std::clamp<qint64>(e->bruto.size() - ev.retirar, 0, e->bruto.size());
        e->bruto.truncate(fica);
        t->textoDaResposta = e->publico.reporAposRetirada(e->bruto);
        atualizarPartes();
        pedirRepintura();
        salvarParcial();
    };
    auto aoFontes = [=, this](const LlmEvent& ev) {
        m->sources = ev.fontes;
        pedirRepintura();
        salvarParcial();
        armarGuarda();
    };
    auto aoPedirFerramentas = [=, this](const LlmEvent& ev) {
        // A tool may work for a long time without sending anything, so the short silence guard
        // must not run meanwhile. The inactivity limit still does.
        cancelarGuarda();
        if (m->execucao) {
            m->execucao->definir("etapa", "executando");
            m->execucao->definir("atualizada_em", app_state::nowMs());
        }
        // The new batch replaces both lists, which also removes the provisional record made while
        // a file was being written.
        sessao->ferramentasEmCurso.clear();
        sessao->ferramentasIntercaladas.clear();
        for (const PedidoFerramenta& p : ev.pedidos) {
            const QString rotulo = ferramentas::rotuloEmCurso(p);
            sessao->ferramentasEmCurso << rotulo;
            // The position is taken now because more text may arrive before the result, and the
            // action must show where the tool was called.
            sessao->ferramentasIntercaladas << FerramentaIntercalada{posicao(), p.nome, p.id, rotulo};
        }
        pedirRepintura();
    };
    // Reports progress while the model is still writing a tool's arguments. It can repeat many
    // times for one call, so it updates one label and one provisional record in place instead of
    // adding new ones.
    auto aoEscrever = [=, this](const LlmEvent& ev) {
        cancelarGuarda();
        sessao->escrevendoAgora = Json{{"arquivo", json::js(ev.text)}, {"linhas", ev.progresso}};
        PedidoFerramenta p;
        p.id = QStringLiteral("em-curso");
        p.nome = ev.ferramenta;
        p.argumentos = Json{{"caminho", json::js(ev.text)}};
        QString rotulo = ferramentas::rotuloEmCurso(p);
        while (!rotulo.isEmpty() && rotulo.back().isSpace())
            rotulo.chop(1);
        if (sessao->ferramentasEmCurso.isEmpty())
            sessao->ferramentasEmCurso << rotulo;
        else
            sessao->ferramentasEmCurso[0] = rotulo;
        // The provisional record keeps its place and position in the list.
        auto& anunciadas = sessao->ferramentasIntercaladas;
        const auto antigo = std::find_if(anunciadas.begin(), anunciadas.end(),
                                         [](const FerramentaIntercalada& f) { return f.id == u"em-curso"; });
        // Keeps the position from the first progress event, so the tool does not drift through the
        // answer as progress comes in.
        if (antigo != anunciadas.end())
            *antigo =
                FerramentaIntercalada{antigo->aposTexto, ev.ferramenta, QStringLiteral("em-curso"), rotulo};
        else
            anunciadas << FerramentaIntercalada{posicao(), ev.ferramenta, QStringLiteral("em-curso"), rotulo};
        pedirRepintura();
    };
    auto aoResultado = [=, this](const LlmEvent& ev) {
        if (!ev.resposta) return;
        atividade::marcar(QStringLiteral("acao"));
        const RespostaFerramenta& r = *ev.resposta;
        t->resultados << r;
        // One label leaves per result. Until the list is empty, arming the guard at the end of
        // this handler merely clears it.
        if (!sessao->ferramentasEmCurso.isEmpty()) sessao->ferramentasEmCurso.removeFirst();
        qint64 apos = posicao();
        qsizetype achado = -1;
        // The id is tried first and the tool name second. With two announced reads "a" and "b",
        // the result of "b" takes the second record; a result whose id matches nothing takes the
        // first record with its name. With no match at all, the current end of the text is the
        // position.
        for (qsizetype i = 0; i < sessao->ferramentasIntercaladas.size() && achado < 0; ++i) {
            const auto& f = sessao->ferramentasIntercaladas[i];
            if (!f.id.isEmpty() && f.id == r.id) achado = i;
        }
        for (qsizetype i = 0; i < sessao->ferramentasIntercaladas.size() && achado < 0; ++i)
            if (sessao->ferramentasIntercaladas[i].ferramenta == r.nome) achado = i;
        // Taking the record out of the list matters as much as reading it: what remains when the
        // call ends is treated as announced without a result.
        if (achado >= 0) apos = sessao->ferramentasIntercaladas.takeAt(achado).aposTexto;
        sessao->escrevendoAgora.reset();
        AcaoDaIa::Campos c;
        c.ferramenta = r.nome;
        c.rotulo = r.rotulo.isEmpty() ? r.nome : r.rotulo;
        c.ok = r.ok;
        c.detalhe = r.detalhe;
        c.diferenca = r.diferenca;
        c.diff = r.diff;
        c.saida = AcaoDaIa::cortar(r.saida);
        c.aposTexto = apos;
        c.midias = r.midias;
        c.id = r.id;
        QList<AcaoDaIa> acoes = m->acoes;
        acoes << AcaoDaIa(c);
        // A long run of screenshots keeps only the newest inline captures.
        m->acoes = midias_ferramenta::limitarCapturasTemporarias(acoes);
        if (m->execucao)
            ConclusaoDeterministica::registrarAcao(*m->execucao, m->acoes.last(), app_state::nowMs());
        salvarJa();
        pedirRepintura();
        armarGuarda();
    };
    auto aoStatusDeGeracao = [=, this](const LlmEvent& ev) {
        if (!ev.generation) return;
        auto mapa = geracao_midia::normalizarGeracaoMidia(*ev.generation);
        if (!mapa) return;
        cancelarGuarda();
        // The claim that the house hardware made the media is accepted from a house profile alone.
        // From another provider it is replaced before it reaches the message.
        if (!_anfitriao.provedores().ehDaCasa(t->perfil) &&
            mapa->value("provenance", Json("")) == "house_gpu")
            (*mapa)["provenance"] = "unknown";
        m->geracaoAoVivo = *mapa;
        pedirRepintura();
    };
    auto aoImagemDoServidor = [=, this](const LlmEvent& ev) {
        if (!ev.imagem) return;
        const QString url = ev.imagem->toString();
        // Images wait in the session, one per URL, and are joined to the answer and its actions
        // after a successful end. They are not added to the message parts here.
        for (const MidiaGerada& g : sessao->midiasGeradas)
            if (g.url == url) return;
        sessao->midiasGeradas << MidiaGerada{ev.sensivel, url};
        sessao->origemDasMidias.insert(
            url, OrigemDaMidia{ev.temModelo3d, ev.abrir ? ev.abrir->toString() : QString()});
    };
    auto aoVideoDoServidor = [=, this](const LlmEvent& ev) {
        if (!ev.video) return;
        const Json* id = json::campo(*ev.video, "id");
        const QString texto = id ? json::formaDeTexto(*id) : QString();
        // A video without an id is ignored, since the id is what recognises a repeated event.
        if (texto.isEmpty()) return;
        for (const ContentPart& p : m->parts)
            if (p.type() == u"video_gerado" && p.text() == texto) return;
        const ContentPart video = ContentPart::videoGerado(*ev.video);
        // Added to both lists: the message shows it now, and the next rebuild from the text keeps
        // it.
        e->midias << video;
        m->parts << video;
        salvarJa();
        pedirRepintura();
    };
    // Merges what the server says about its own tools into the actions already recorded. Actions
    // with details are matched or added first, then tools known by name alone, and finally the
    // announced records they cover are removed.
    auto aoMetadadosRemotos = [=, this](const LlmEvent& ev) {
        if (ev.duracaoMs && *ev.duracaoMs > 0) m->duracaoMs = ev.duracaoMs;
        QList<AcaoDaIa> acoes = m->acoes;
        for (const AcaoDaIa& a : ev.acoesRemotas) {
            qsizetype i = -1;
            // An equal id wins. Failing that, the newest action of the same tool that has no id
            // yet is taken, and it receives the id. With two reads without ids, remote read 7
            // takes the second and remote read 8 then takes the first. An action with a different
            // id is never overwritten.
            for (qsizetype k = 0; k < acoes.size() && i < 0 && !a.id().isEmpty(); ++k)
                if (acoes[k].id() == a.id()) i = k;
            for (qsizetype k = acoes.size() - 1; k >= 0 && i < 0; --k)
                if (acoes[k].id().isEmpty() && acoes[k].ferramenta() == a.ferramenta()) i = k;
            // Starting from the existing fields keeps what the server does not send, such as the
            // label, output and position; the fields set below are the ones it may replace.
            AcaoDaIa::Campos c = i >= 0 ? acoes[i].campos() : AcaoDaIa::Campos{};
            if (i < 0) {
                c.rotulo = ferramentas::rotuloDeFerramentaRemota(a.ferramenta());
                for (const FerramentaIntercalada& f : sessao->ferramentasIntercaladas)
                    if (f.ferramenta == a.ferramenta()) {
                        c.aposTexto = f.aposTexto;
                        break;
                    }
            }
            c.ferramenta = a.ferramenta();
            c.ok = a.ok();
            c.id = a.id();
            c.midias = midias_ferramenta::primeiraDeCadaFonte(
                midias_ferramenta::midiasDoServidor(a.midias()) + c.midias);
            if (i >= 0)
                acoes[i] = AcaoDaIa(c);
            else
                acoes << AcaoDaIa(c);
        }
        QSet<QString> nomes;
        for (const AcaoDaIa& a : acoes)
            nomes.insert(a.ferramenta());
        QList<AcaoDaIa> novas;
        for (const QString& nome : ev.ferramentasRemotas) {
            // Skips names that already have an action, including those just merged, and repeats
            // within the list itself.
            if (nomes.contains(nome)) continue;
            nomes.insert(nome);
            AcaoDaIa::Campos c;
            c.ferramenta = nome;
            c.rotulo = ferramentas::rotuloDeFerramentaRemota(nome);
            for (const FerramentaIntercalada& f : sessao->ferramentasIntercaladas)
                if (f.ferramenta == nome) {
                    c.aposTexto = f.aposTexto;
                    break;
                }
            novas << AcaoDaIa(c);
        }
        m->acoes = acoes + novas;
        // Records covered by the server's list are dropped. Left in place, they would come back at
        // the end of the call as extra actions whenever their announced label differs from the
        // remote one.
        if (!ev.ferramentasRemotas.isEmpty()) {
            QList<FerramentaIntercalada> fica;
            for (const FerramentaIntercalada& f : sessao->ferramentasIntercaladas)
                if (!ev.ferramentasRemotas.contains(f.ferramenta)) fica << f;
            sessao->ferramentasIntercaladas = fica;
            sessao->ferramentasEmCurso.clear();
            sessao->escrevendoAgora.reset();
        }
        salvarJa();
        pedirRepintura();
    };
    auto aoArquivosDoServidor = [=, this](const LlmEvent& ev) {
        bool novo = false;
        for (const ArquivoDoServidor& a : ev.arquivos) {
            // A file is known by its URL, so a repeated event adds no part and triggers no save.
            const bool conhecido =
                std::any_of(m->parts.cbegin(), m->parts.cend(), [&a](const ContentPart& p) {
                    return p.type() == u"arquivo_remoto" && p.text() == a.url;
                });
            if (conhecido) continue;
            ContentPart::Campos c;
            c.type = QStringLiteral("arquivo_remoto");
            c.text = a.url;
            c.nome = a.nome;
            c.motivo = a.detalhe;
            c.storage = QStringLiteral("remoto");
            const ContentPart parte(c);
            e->midias << parte;
            m->parts << parte;
            novo = true;
        }
        if (novo) {
            salvarJa();
            pedirRepintura();
        }
    };
    auto aoModeloReal = [=, this](const LlmEvent& ev) {
        const QString nome = ev.text.trimmed();
        if (nome.isEmpty()) return;
        app_state::registrarModeloQueRodou(_anfitriao.provedores(), t->perfil, *m, nome);
        salvarJa();
        pedirRepintura();
    };
    auto aoFim = [=, this](const LlmEvent& ev) {
        cancelarGuarda();
        const Json u = ev.usage.value_or(Json::object());
        auto numero = [&u](std::initializer_list<const char*> chaves) { return num(u, chaves); };
        // The server stopped to wait for an action and none was recorded, so the execution is
        // marked as resumable with nothing pending.
        if (u.value("lumora_aguardando_acao", false) == true && m->acoes.isEmpty() && m->execucao) {
            m->execucao->definir("etapa", "aguardando_continuacao");
            m->execucao->definir("pendencias", Json::array());
            m->execucao->definir("retomada_disponivel", true);
        }
        // Each list holds the names that different providers use for the same count. When none is
        // present the message keeps the value it had.
        const auto in = numero({"prompt_tokens", "input_tokens", "promptTokenCount"});
        if (in) m->tokensIn = in;
        m->registrarTokensContexto(numero({"lumora_context_tokens"}));
        const auto out = numero({"completion_tokens", "output_tokens", "candidatesTokenCount"});
        if (out) m->tokensOut = out;
        // Rounds and cost add up over the calls of the session. A cost that no call reported stays
        // unset, which differs from a cost of zero.
        sessao->rodadas += int(numero({"lumora_rodadas"}).value_or(0));
        if (const auto custo = numero({"custo_centavos", "cost_centavos"}))
            sessao->custoCentavos = sessao->custoCentavos.value_or(0) + *custo;
        sessao->cortada = ev.cortada;
        // A worker's use counts against its delegation's budget.
        if (const qint64 usados = in.value_or(0) + out.value_or(0);
            usados > 0 && servicos::tarefas().porConversaFilha(t->conversa.id))
            assincrono::soltar(
                [](QString conversa, qint64 tokens) -> QCoro::Task<> {
                    // The values come in as parameters because the coroutine frame keeps its own
                    // copies of those. Captures would belong to the temporary lambda, which is
                    // gone before a detached task finishes.
                    co_await servicos::tarefas().registrarUsoAgente(conversa, tokens);
                }(t->conversa.id, usados),
                QStringLiteral("[tarefas] uso do trabalhador: "));
        if (t->perfil.presetId.value_or(QString()) == u"lumora-local" || t->perfil.id == u"lumora-local")
            assincrono::soltar(_anfitriao.sessaoDaConta().contarUsoDaIaLocal(in.value_or(0), out.value_or(0)),
                               QStringLiteral("[uso] "));
        // Comes last, so the counts, the cost and the cut-off mark are in place when the waiting
        // call resumes.
        e->completar();
    };
    auto aoErro = [=, this](const LlmEvent& ev) {
        cancelarGuarda();
        e->completar(std::make_exception_ptr(LlmException(ev.erro.value_or(QStringLiteral("erro")))));
    };

    // One handler per kind; any event first resets the silence limits.
    auto aplicar = [=](const LlmEvent& ev) {
        e->expiracoes = 0;
        e->ultimoEvento = instanteMs();
        // Text and reasoning return before the synchronisation below. Sending them through it
        // would rebuild the parts for each piece and undo the coalescing.
        switch (ev.tipo) {
        case TipoDeEvento::delta:
            aoTexto(ev);
            return;
        case TipoDeEvento::raciocinio:
            aoRaciocinio(ev);
            return;
        default:
            break;
        }
        // The other kinds work on the answer as received so far.
        sessao->sincronizar();
        switch (ev.tipo) {
        case TipoDeEvento::retirarTexto:
            aoRetirarTexto(ev);
            break;
        case TipoDeEvento::fontes:
            aoFontes(ev);
            break;
        case TipoDeEvento::ferramentas:
            aoPedirFerramentas(ev);
            break;
        case TipoDeEvento::escrevendo:
            aoEscrever(ev);
            break;
        case TipoDeEvento::acao:
            aoResultado(ev);
            break;
        case TipoDeEvento::geracao:
            aoStatusDeGeracao(ev);
            break;
        case TipoDeEvento::imagemDoServidor:
            aoImagemDoServidor(ev);
            break;
        case TipoDeEvento::videoDoServidor:
            aoVideoDoServidor(ev);
            break;
        case TipoDeEvento::metadadosRemotos:
            aoMetadadosRemotos(ev);
            break;
        case TipoDeEvento::arquivosDoServidor:
            aoArquivosDoServidor(ev);
            break;
        case TipoDeEvento::modeloReal:
            aoModeloReal(ev);
            break;
        case TipoDeEvento::fim:
            aoFim(ev);
            break;
        case TipoDeEvento::erro:
            aoErro(ev);
            break;
        // Already handled above; listed so that the switch names them and needs no default, which
        // lets the compiler warn about a kind added later without a handler.
        case TipoDeEvento::delta:
        case TipoDeEvento::raciocinio:
            break;
        }
    };

    // The request; a failure here goes to the failure end like a stream failure.
    std::function<QCoro::Task<>()> fechar;
    // Identifies this call's route and is compared by address at the end, never dereferenced.
    const void* rota = nullptr;
    std::exception_ptr falhaDoPedido;
    try {
        PedidoDoLaco pedido = pedidoDoLaco(t);
        // Copied out before the entry is moved into the stream, because the closing is needed
        // after the call has ended.
        fechar = pedido.entrada.options.encerrarFerramentas;
        rota = pedido.guardas.get();
        e->cancelamento = CancelamentoDaResposta::criar();
        pedido.entrada.options.cancelamento = e->cancelamento;
        sessao->assinatura = std::make_shared<AssinaturaDoTurno>(e->cancelamento);

        // Silence with no event at all: one limit without a tool running, a few with one.
        std::weak_ptr<Escuta> fraca = e;
        QObject::connect(&e->inatividade, &relogio::Temporizador::disparou, e->fim.get(), [fraca, sessao] {
            const auto e = fraca.lock();
            if (!e) return;
            const qint64 passou = instanteMs() - e->ultimoEvento;
            if (passou < e->limiteDeInatividade) {
                e->inatividade.iniciar(e->limiteDeInatividade - passou);
                return;
            }
            if (!sessao->ferramentasEmCurso.isEmpty()) {
                // With a tolerance of 3, the first and second expiries start the limit again and
                // the third ends the call, so a silent tool gets three full limits. An event in
                // between starts the count over.
                if (++e->expiracoes < e->tolerancia) {
                    e->inatividade.iniciar(e->limiteDeInatividade);
                    return;
                }
                e->completar(std::make_exception_ptr(
                    LlmException(idioma::t(QStringLiteral("Uma ferramenta parou de responder. O que já "
                                                          "chegou está salvo — você pode retomar do último "
                                                          "ponto seguro.")))));
            } else {
                e->completar(std::make_exception_ptr(LlmException(
                    QStringLiteral("A conexão parou de responder. O que já chegou está salvo — se a "
                                   "resposta terminou no servidor, ela volta na sincronização."))));
            }
            e->inatividade.parar();
            // Cancelled after the error is stored. The abort may make the stream fail as well, and
            // the first completion must be the timeout message.
            e->cancelamento->cancelar();
        });
        e->limiteDeInatividade = zu ? app_state::kInatividadeZuMs : app_state::kInatividadeMs;
        e->ultimoEvento = instanteMs();
        e->inatividade.iniciar(e->limiteDeInatividade);

        // Runs detached and may outlive this call, so it takes its state, handler and stream as
        // parameters instead of captures. A stream that stops without an end event still completes
        // as a success, while an exception from the stream or from a handler becomes the call's
        // error.
        auto ouvir = [](std::shared_ptr<Escuta> e, std::function<void(const LlmEvent&)> aplicar,
                        QCoro::AsyncGenerator<LlmEvent> fluxo) -> QCoro::Task<> {
            try {
                auto it = co_await fluxo.begin();
                while (it != fluxo.end() && !e->encerrada && !e->cancelamento->cancelado()) {
                    aplicar(*it);
                    co_await ++it;
                }
                e->completar();
            } catch (...) {
                e->completar(std::current_exception());
            }
        };
        // The turn may already be cancelled by the time the request is ready. Then no stream is
        // opened and the call completes without an error.
        if (!sessao->cancelada)
            assincrono::soltar(ouvir(e, aplicar, transport::chatComFerramentas(std::move(pedido.entrada))),
                               QStringLiteral("[stream] "));
        else
            e->completar();
    } catch (...) {
        falhaDoPedido = std::current_exception();
        // Completing here lets the wait below return at once, so a request that could not be built
        // goes through the same cleanup as a broken stream.
        e->completar(falhaDoPedido);
    }
    co_await e->fim->aguardar();
    // Folds in the last pieces before the callback is removed; without this, text that came after
    // the latest repaint would be missing from the answer.
    sessao->sincronizar();
    sessao->sincronizarViva = nullptr;
    e->inatividade.parar();
    const bool sucesso = !e->erro;
    if (!sucesso) {
        // A tool cycle that ran out of fallbacks (not of time) is worth a problem report.
        const QString texto = depuracao::textoDoErro(e->erro);
        if (texto.contains(u"fallback_ferramentas_esgotadas") &&
            !orcamento_ciclo_ferramentas::ehLimiteDeTempoDoCiclo(texto)) {
            const QString modo = _anfitriao.ajustes().modoCodigoDe(t->conversa, t->zona)
                                     ? QStringLiteral("vibe")
                                 : t->conversa.zu ? QStringLiteral("zu")
                                                  : QStringLiteral("chat");
            // Sends the text up to the first full stop, so "fallback_ferramentas_esgotadas.
            // Detalhe" is counted as "fallback_ferramentas_esgotadas".
            RelatoAutomatico::contar(texto.section(QLatin1Char('.'), 0, 0), std::nullopt, modo,
                                     QStringLiteral("tarefa_longa"));
        }
    }

    // The runtime tools close once, whatever ended the call.
    std::exception_ptr falhaDoFechamento;
    if (fechar) {
        try {
            co_await fechar();
        } catch (...) {
            // Kept for the end, because the session still has to be cleaned up. It is rethrown
            // there ahead of a stream error.
            falhaDoFechamento = std::current_exception();
        }
    }
    // A later route may already have installed its own closing.
    if (rota && sessao->rotaDoEncerramento == rota) {
        sessao->encerrarFerramentas = nullptr;
        sessao->rotaDoEncerramento = nullptr;
    }
    cancelarGuarda();
    if (!sessao->ferramentasIntercaladas.isEmpty()) {
        // What is left in the list was announced and got no result. It must be read before the
        // session's lists are cleared below, and the save is awaited rather than queued.
        app_state::preservarFerramentasAnunciadas(*m, sessao->ferramentasIntercaladas, sucesso);
        co_await _sessoesDoTurno().persistirMensagemAgora(sessao, *m);
    }
    if (sucesso) {
        const qsizetype partesAntes = m->parts.size();
        co_await app_state::anexarImagensGeradas(*this, sessao, m);
        // A changed number of parts is the sign that images were attached; otherwise the text and
        // the media list stay as they are.
        if (m->parts.size() != partesAntes) {
            // The images' links left the text: the turn's text follows, so that later
            // rebuilds of the parts keep them out and keep the new image parts.
            QString texto;
            e->midias.clear();
            for (const ContentPart& p : m->parts) {
                if (p.type() == u"text")
                    texto += p.text().value_or(QString());
                else
                    e->midias << p;
            }
            t->textoDaResposta = texto;
            e->bruto = texto;
            e->publico = TextoPublicoProgressivo(texto);
        }
        co_await app_state::vincularMidiasGeradasAsAcoes(m, sessao->midiasGeradas, sessao->origemDasMidias);
        salvarJa();
        pedirRepintura();
    }
    sessao->midiasGeradas.clear();
    sessao->origemDasMidias.clear();
    sessao->ferramentasEmCurso.clear();
    sessao->ferramentasIntercaladas.clear();
    sessao->escrevendoAgora.reset();
    sessao->paint.reset();
    // Set before the stream is cancelled, so the reading loop stops at its next check instead of
    // applying events to a cleaned session.
    e->encerrada = true;
    // Takes the subscription out of the session before any wait, so the session no longer offers
    // it for cancelling.
    if (auto assinatura = std::exchange(sessao->assinatura, nullptr)) {
        // After a silent server or a failed closing, the cancel is not waited for, since it could
        // hold the turn back. The detached task owns the subscription until it is done. In the
        // other cases the call waits.
        if (e->fechadoPorSilencio || falhaDoFechamento) {
            auto cancelar = [](std::shared_ptr<AssinaturaDeFluxo> a) -> QCoro::Task<> {
                co_await falha_de_sync::cancelarEmSilencio(a.get());
            };
            assincrono::soltar(cancelar(std::move(assinatura)), QStringLiteral("[stream] "));
        } else
            co_await falha_de_sync::cancelarEmSilencio(assinatura.get());
    }
    sessao->fimDaResposta.reset();
    if (falhaDoFechamento) std::rethrow_exception(falhaDoFechamento);
    if (!sucesso) std::rethrow_exception(e->erro);
}

// Returns the first key that holds a readable number, in the order given. Keys that are absent or
// not numeric are passed over, and no usable key gives an empty result rather than zero.
std::optional<qint64> MotorDoTurno::num(const std::optional<Json>& uso,
                                        std::initializer_list<const char*> chaves) {
    if (!uso) return std::nullopt;
    for (const char* chave : chaves) {
        const Json* v = json::campo(*uso, chave);
        if (!v || !v->is_number()) continue;
        if (!v->is_number_float()) return json::inteiroTruncado(*uso, chave);
        // Fractions are cut towards zero, so 12.9 gives 12. The bound sits just under 2^63, about
        // 9.22e18, because converting a double outside the range of qint64 is undefined; such a
        // value moves on to the next key.
        const double d = std::trunc(v->get<double>());
        // Out of range or not finite: no count can be read from it.
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18) continue;
        return qint64(d);
    }
    return std::nullopt;
}
