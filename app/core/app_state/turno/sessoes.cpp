// Sessions of conversations: who is busy, the live answer, coalesced repaints and the
// ordered saves of a streamed message.

#include "core/app_state/servicos.h"
#include "core/app_state/turno/sessoes_do_turno.h"

#include "core/app_state/turno/escuta.h"
#include "core/base/assincrono.h"
#include "core/base/atividade.h"
#include "core/base/depuracao.h"
#include "core/base/json_fora.h"
#include "core/documentos/imagem_compacta.h"
#include "core/registros/ids.h"
#include "data/db.h"

#include <QPointer>

namespace {
constexpr qint64 kRepintarMs = 60;
constexpr qint64 kSalvarParcialMs = 250;
// How long the shutdown waits for live turns before it flushes the saves anyway.
constexpr qint64 kEsperaDoEncerramentoMs = 10'000;
constexpr qint64 kPassoDaEsperaMs = 50;

// The UTF-16 length of the texts a message's row encodes whole (its parts and reasoning).
qsizetype tamanhoDoTexto(const Message& m) {
    qsizetype n = m.reasoning.size();
    for (const ContentPart& p : m.parts)
        n += p.text() ? p.text()->size() : 0;
    return n;
}

// The message's row, made on a worker when it is long (its content from the columns the
// session's saves made before, see ConteudoCrescente), and written. Its arguments live in the
// coroutine's own frame: the chain lets go of the function that started it.
QCoro::Task<> gravarLinha(std::shared_ptr<const Message> mensagem, std::shared_ptr<ConteudoCrescente> conteudo) {
    std::optional<Linha> linha;
    if (tamanhoDoTexto(*mensagem) > json_fora::kLimiteInline) {
        // Named values (see core/base/gcc12.h).
        std::function<void()> fazer = [mensagem, conteudo, &linha] {
            linha = mensagem->toRow(conteudo->codificar(mensagem->parts));
        };
        auto feito = json_fora::_fora(QStringLiteral("linha-da-resposta"), std::move(fazer));
        co_await std::move(feito);
    } else
        linha = mensagem->toRow();
    co_await servicos::db().upsertMessageRow(std::move(*linha));
}

QCoro::Task<> gravarLinhaParcial(std::shared_ptr<const Message> mensagem, std::shared_ptr<ConteudoCrescente> conteudo) {
    try {
        co_await gravarLinha(std::move(mensagem), std::move(conteudo));
    } catch (...) {
        depuracao::escrever(QStringLiteral("[stream-persistencia] não foi possível gravar: ") +
                            depuracao::textoDoErro(std::current_exception()));
    }
}
} // namespace

SessoesDoTurno::SessoesDoTurno(AnfitriaoDasSessoes& anfitriao, QObject* pai)
    : QObject(pai), _anfitriao(anfitriao) {}

SessoesDoTurno::~SessoesDoTurno() = default;

void SessoesDoTurno::cancelarTodasAsSessoes() {
    const auto vivas = _sessoes;
    for (const auto& sessao : vivas) {
        sessao->cancelarTemporizadores();
        cancelarSessao(sessao);
    }
    _sessoes.clear();
    if (!vivas.isEmpty()) Q_EMIT mudou();
}

QList<Message> app_state::retratoComMensagemViva(const QList<Message>& mensagens, const Message& viva) {
    QList<Message> lista = mensagens;
    for (Message& m : lista)
        if (m.id == viva.id) {
            m = viva;
            return lista;
        }
    if (!lista.isEmpty() && lista.last().role == u"assistant") lista.removeLast();
    lista.append(viva);
    return lista;
}

std::shared_ptr<SessaoDeConversa> SessoesDoTurno::sessaoDe(const QString& conversaId) {
    auto it = _sessoes.find(conversaId);
    if (it == _sessoes.end()) {
        static quint64 proxima = 0;
        auto nova = std::make_shared<SessaoDeConversa>(conversaId);
        nova->ordem = ++proxima;
        it = _sessoes.insert(conversaId, nova);
    }
    return *it;
}

bool SessoesDoTurno::conversaOcupada(const QString& conversaId) const {
    const auto s = _sessoes.value(conversaId);
    return s && s->ocupada();
}

bool SessoesDoTurno::conversaGerando(const QString& conversaId) const {
    const auto s = _sessoes.value(conversaId);
    return s && s->gerando;
}

std::shared_ptr<SessaoDeConversa> SessoesDoTurno::_sessaoAtual() const {
    const auto aberta = _anfitriao.conversaAbertaId();
    return aberta ? _sessoes.value(*aberta) : nullptr;
}

bool SessoesDoTurno::streaming() const {
    const auto s = _sessaoAtual();
    return s && s->gerando && !s->cancelada;
}

bool SessoesDoTurno::algoAndando() const {
    for (const auto& s : _sessoes)
        if (s->ocupada()) return true;
    return _anfitriao.filaAndando();
}

std::optional<Message> SessoesDoTurno::mensagemViva(const QString& conversaId) const {
    const auto s = _sessoes.value(conversaId);
    if (!s) return std::nullopt;
    s->sincronizar();
    return s->respostaViva;
}

std::optional<Message> SessoesDoTurno::respostaVivaDe(const QString& conversaId) const {
    const auto s = _sessoes.value(conversaId);
    if (!s || !s->ocupada()) return std::nullopt;
    s->sincronizar();
    return s->respostaViva;
}

std::optional<QString> SessoesDoTurno::mensagemTransmitindoDe(const QString& conversaId) const {
    const auto s = _sessoes.value(conversaId);
    return s ? s->mensagemId : std::nullopt;
}

std::optional<QString> SessoesDoTurno::mensagemTransmitindoId() const {
    const auto s = _sessaoAtual();
    return s ? s->mensagemId : std::nullopt;
}

std::optional<QString> SessoesDoTurno::conversaTransmitindoId() const {
    std::shared_ptr<SessaoDeConversa> primeira;
    for (const auto& s : _sessoes)
        if (s->gerando && (!primeira || s->ordem < primeira->ordem)) primeira = s;
    return primeira ? std::optional(primeira->conversaId) : std::nullopt;
}

void SessoesDoTurno::agendarPintura(const std::shared_ptr<SessaoDeConversa>& sessao) {
    if (sessao->paint) return;
    sessao->paint = std::make_unique<relogio::Temporizador>();
    std::weak_ptr<SessaoDeConversa> fraca = sessao;
    const QString conversaId = sessao->conversaId;
    connect(sessao->paint.get(), &relogio::Temporizador::disparou, this, [this, fraca, conversaId] {
        if (auto s = fraca.lock()) {
            // The timer is this very object: let it finish its signal before it goes.
            if (s->paint) s->paint.release()->deleteLater();
            s->sincronizar();
        }
        // Only what shows the live answer repaints; the rest of the screen follows mudou().
        Q_EMIT respostaVivaMudou(conversaId);
    });
    sessao->paint->iniciar(kRepintarMs);
}

void SessoesDoTurno::agendarPersistenciaParcial(const std::shared_ptr<SessaoDeConversa>& sessao,
                                                std::shared_ptr<Message> mensagem) {
    if (sessao->persistencia) return;
    sessao->persistencia = std::make_unique<relogio::Temporizador>();
    std::weak_ptr<SessaoDeConversa> fraca = sessao;
    connect(sessao->persistencia.get(), &relogio::Temporizador::disparou, this, [this, fraca, mensagem] {
        auto s = fraca.lock();
        if (!s) return;
        if (s->persistencia) s->persistencia.release()->deleteLater();
        // The message as it is now, not as it was when the save was asked for.
        enfileirarPersistencia(s, *mensagem);
    });
    sessao->persistencia->iniciar(kSalvarParcialMs);
}

void SessoesDoTurno::enfileirarPersistencia(const std::shared_ptr<SessaoDeConversa>& sessao,
                                            const Message& mensagem) {
    // The message is taken now (a copy shares its texts and frozen parts); the write waits for
    // the saves before it. A long answer's row encodes all of its text (a megabyte and more):
    // made here, every partial save held the interface thread for milliseconds, so that row is
    // made on a worker, escaping only what the text gained since the last save.
    atividade::marcar(QStringLiteral("persistir"));
    sessao->sincronizar();
    auto copia = std::make_shared<const Message>(mensagem);
    if (!sessao->conteudoSalvo) sessao->conteudoSalvo = std::make_shared<ConteudoCrescente>();
    assincrono::soltar(sessao->filaDePersistencia.encadear([copia, conteudo = sessao->conteudoSalvo] {
        return gravarLinhaParcial(copia, conteudo);
    }),
                       QStringLiteral("[stream-persistencia] "));
}

QCoro::Task<> SessoesDoTurno::persistirMensagemAgora(std::shared_ptr<SessaoDeConversa> sessao,
                                                     Message mensagem) {
    sessao->persistencia.reset();
    co_await sessao->filaDePersistencia.aguardar();
    // The saves before are done with the columns they made: this one takes them, and lets
    // them go once written.
    std::shared_ptr<ConteudoCrescente> conteudo = std::move(sessao->conteudoSalvo);
    if (!conteudo) conteudo = std::make_shared<ConteudoCrescente>();
    co_await servicos::db().upsertMessage(std::move(mensagem), std::move(conteudo));
}

QCoro::Task<> SessoesDoTurno::drenarPersistenciaPendente() {
    for (const auto& s : std::as_const(_sessoes))
        s->cancelarTemporizadores();
    const qint64 prazo = relogio::agoraMs() + kEsperaDoEncerramentoMs;
    auto algoVivo = [this] {
        for (const auto& s : std::as_const(_sessoes))
            if (s->ocupada()) return true;
        // The post-answer jobs, a sync pass or a workspace pass still write into the database.
        return _anfitriao.trabalhoPendenteForaDasSessoes();
    };
    while (algoVivo() && relogio::agoraMs() < prazo)
        co_await relogio::esperar(kPassoDaEsperaMs);
    // Saves are flushed even when the wait ran out: a queued row is never lost.
    const auto todas = _sessoes.values();
    for (const auto& s : todas) {
        // A live inspection of an area still queues its save.
        co_await s->inspecaoDaArea.aguardar();
        co_await s->filaDePersistencia.aguardar();
    }
}

void SessoesDoTurno::tirarMarkdownDaImagem(Message& mensagem, const QStringList& urls) {
    if (urls.isEmpty()) return;
    QList<ContentPart> partes;
    for (const ContentPart& p : mensagem.parts)
        partes << (p.type() == u"text" ? ContentPart::text(imagem_compacta::textoSemAImagemAnexada(
                                             p.text().value_or(QString()), urls))
                                       : p);
    mensagem.parts = partes;
}

QCoro::Task<> SessoesDoTurno::soltarSeDispensavel(std::shared_ptr<SessaoDeConversa> sessao) {
    const QPointer<SessoesDoTurno> eu = this;
    // Until its saves end the session stays where the shutdown's flush finds them.
    while (!sessao->filaDePersistencia.ociosa() || !sessao->inspecaoDaArea.ociosa()) {
        co_await sessao->inspecaoDaArea.aguardar();
        co_await sessao->filaDePersistencia.aguardar();
        if (!eu) co_return;
    }
    if (_sessoes.value(sessao->conversaId) == sessao && sessao->dispensavel())
        _sessoes.remove(sessao->conversaId);
}

void SessoesDoTurno::encerrarEstadoVisual(const std::shared_ptr<SessaoDeConversa>& sessao) {
    sessao->paint.reset();
    sessao->gerando = false;
    sessao->mensagemId.reset();
    if (sessao->respostaViva)
        sessao->trabalhoNaLista = sessao->respostaViva->status == QLatin1String(models::statusFalhou)
                                      ? TrabalhoNaLista::falhou
                                      : TrabalhoNaLista::parado;
    sessao->respostaViva.reset();
    sessao->ferramentasEmCurso.clear();
    sessao->ferramentasIntercaladas.clear();
    sessao->escrevendoAgora.reset();
}
