#include "data/historicos_guardados.h"

#include "core/base/crescimento_lento.h"

#include <QMutexLocker>

Message HistoricosGuardados::PorLer::ler() const {
    if (!execucao) return Message::fromRow(linha);
    Linha inteira = linha;
    inteira.definir(QStringLiteral("execucao_json"), QString::fromUtf8(execucao->texto()));
    return Message::fromRow(inteira);
}

std::optional<QList<Message>> HistoricosGuardados::ler(const QString& conversa, const Marca& marca) {
    QList<Message> lidas;
    QHash<QString, PorLer> porLer;
    {
        QMutexLocker trava(&_trava);
        const auto it = _conversas.find(conversa);
        if (it == _conversas.end() || it->marca != marca) return std::nullopt;
        it->uso = ++_usos;
        if (it->porLer.isEmpty()) return it->mensagens;
        lidas = it->mensagens;
        porLer = it->porLer;
    }
    // Parsed without the lock: a long answer's row takes tens of milliseconds, and the writes
    // told meanwhile (from the interface's thread) do not wait for it.
    QHash<QString, Message> novas;
    try {
        for (auto l = porLer.cbegin(); l != porLer.cend(); ++l)
            novas.insert(l.key(), l->ler());
    } catch (...) {
        QMutexLocker trava(&_trava);
        if (const auto it = _conversas.find(conversa);
            it != _conversas.end() && it->marca == marca && !it->porLer.isEmpty())
            _conversas.erase(it);
        throw;
    }
    const auto tomarNovas = [&novas](QList<Message>& mensagens) {
        for (qsizetype i = 0; i < mensagens.size(); ++i)
            if (const auto m = novas.constFind(mensagens.at(i).id); m != novas.cend()) mensagens[i] = *m;
    };
    QMutexLocker trava(&_trava);
    const auto it = _conversas.find(conversa);
    // Still the history read above: the parses go into it in place (its copy let go first, so
    // the messages are not all copied), and it is given.
    if (it != _conversas.end() && it->marca == marca && !it->porLer.isEmpty() &&
        it->mensagens.isSharedWith(lidas)) {
        lidas = {};
        tomarNovas(it->mensagens);
        it->porLer.clear();
        return it->mensagens;
    }
    // The history moved on (a write told since) or was kept again meanwhile: what was read is
    // given alone.
    tomarNovas(lidas);
    return lidas;
}

mensagens_lidas::Leitura HistoricosGuardados::lerLinhas(const QString& conversa, const QList<Linha>& linhas) {
    QList<Message> anteriores;
    QHash<QString, Impressao> impressoes;
    {
        QMutexLocker trava(&_trava);
        if (const auto it = _conversas.constFind(conversa); it != _conversas.cend()) {
            anteriores = it->mensagens;
            impressoes = it->impressoes;
        }
    }
    return mensagens_lidas::ler(linhas, anteriores, impressoes);
}

bool HistoricosGuardados::temPorLer(const QString& conversa, const Marca& marca) {
    QMutexLocker trava(&_trava);
    const auto it = _conversas.constFind(conversa);
    return it != _conversas.cend() && it->marca == marca && !it->porLer.isEmpty();
}

void HistoricosGuardados::guardar(const QString& conversa, const Marca& marca,
                                  const QList<Message>& mensagens,
                                  const QHash<QString, Impressao>& impressoes) {
    QMutexLocker trava(&_trava);
    if (!_conversas.contains(conversa) && _conversas.size() >= kConversasLembradas) {
        auto maisAntiga = _conversas.begin();
        for (auto it = _conversas.begin(); it != _conversas.end(); ++it)
            if (it->uso < maisAntiga->uso) maisAntiga = it;
        _conversas.erase(maisAntiga);
    }
    DaConversa d{marca, mensagens, {}, impressoes, ++_usos};
    if (!seguir(conversa, d)) {
        _conversas.remove(conversa);
        return;
    }
    _conversas.insert(conversa, std::move(d));
}

bool HistoricosGuardados::seguir(const QString& conversa, DaConversa& d) const {
    // Each write moves the history one mark on, in the order they were made (not always the
    // order they were told in).
    for (qsizetype i = 0; i < _mudancas.size(); ++i) {
        const Mudanca& m = _mudancas.at(i);
        if (m.antes != d.marca || m.antes == m.depois) continue;
        if (!aplicar(conversa, d, m)) return false;
        i = -1;
    }
    return true;
}

bool HistoricosGuardados::aplicar(const QString& conversa, DaConversa& d, const Mudanca& m) {
    if (d.marca != m.antes) return true;
    if (!m.id.isEmpty()) {
        const QString destino = m.linha ? m.linha->valor(u"conversation_id").toString() : QString();
        std::optional<qint64> criacao;
        if (m.linha)
            if (const QVariant v = m.linha->valor(u"created_at"); v.typeId() == QMetaType::LongLong)
                criacao = v.toLongLong();
        d.mensagens.removeIf([&m](const Message& x) { return x.id == m.id; });
        d.porLer.remove(m.id);
        d.impressoes.remove(m.id);
        if (m.linha && destino == conversa) {
            if (!criacao) return false;
            qsizetype lugar = d.mensagens.size();
            for (qsizetype i = 0; i < d.mensagens.size(); ++i) {
                const qint64 c = d.mensagens.at(i).createdAt;
                if (c == *criacao) return false;
                if (c > *criacao) {
                    lugar = i;
                    break;
                }
            }
            // A history gains one message at a time.
            crescimento_lento::abrirEspaco(d.mensagens);
            d.mensagens.insert(lugar, Message(m.id, destino, QString(), {}, *criacao, *criacao));
            d.porLer.insert(m.id, PorLer{*m.linha, m.execucao});
        }
    }
    d.marca = m.depois;
    return true;
}

void HistoricosGuardados::lembrar(Mudanca m) {
    if (_mudancas.size() >= kMudancasLembradas) _mudancas.removeFirst();
    // A row written again (the partial saves of a streamed answer): its earlier writes share
    // the newest row, so the writes remembered hold one copy of a long answer, not sixteen. A
    // history that takes an earlier one takes this one after it, which leaves the same row.
    if (!m.id.isEmpty())
        for (Mudanca& antiga : _mudancas)
            if (antiga.id == m.id) {
                antiga.linha = m.linha;
                antiga.execucao = m.execucao;
            }
    _mudancas.append(std::move(m));
}

void HistoricosGuardados::mudouUmaMensagem(const Marca& antes, const Marca& depois, const QString& id,
                                           const std::optional<Linha>& linha,
                                           const std::optional<ExecucaoDaTarefa::PartesGuardadas>& execucao) {
    QMutexLocker trava(&_trava);
    lembrar(Mudanca{antes, depois, id, linha, linha ? execucao : std::nullopt});
    for (auto it = _conversas.begin(); it != _conversas.end();)
        it = seguir(it.key(), *it) ? std::next(it) : _conversas.erase(it);
}

void HistoricosGuardados::nenhumaMensagemMudou(const Marca& antes, const Marca& depois) {
    QMutexLocker trava(&_trava);
    lembrar(Mudanca{antes, depois, {}, std::nullopt, std::nullopt});
    for (auto it = _conversas.begin(); it != _conversas.end();)
        it = seguir(it.key(), *it) ? std::next(it) : _conversas.erase(it);
}

void HistoricosGuardados::esquecer() {
    QMutexLocker trava(&_trava);
    _conversas.clear();
    _mudancas.clear();
    ++_abertura;
}

HistoricosGuardados& historicosDoBanco() {
    static HistoricosGuardados guardados;
    return guardados;
}

QCoro::Task<MarcaDoArquivo> marcaDoArquivo(db_desktop::Operacoes& operacoes) {
    const db_desktop::Linhas linhas = co_await operacoes.consultar(
        QStringLiteral("SELECT total_changes() AS mudancas, data_version AS versao FROM pragma_data_version"));
    MarcaDoArquivo m;
    if (!linhas.isEmpty()) {
        m.mudancas = linhas.first().valor(u"mudancas").toLongLong();
        m.versao = linhas.first().valor(u"versao").toLongLong();
    }
    co_return m;
}

QCoro::Task<> escreverSemMensagens(db_desktop::Conexao conexao,
                                   std::function<QCoro::Task<>(db_desktop::Transacao&)> passo) {
    HistoricosGuardados& guardados = historicosDoBanco();
    const quint64 abertura = guardados.abertura();
    MarcaDoArquivo antes, depois;
    std::function<QCoro::Task<>(db_desktop::Transacao&)> tudo = [&](db_desktop::Transacao& t) -> QCoro::Task<> {
        antes = co_await marcaDoArquivo(t);
        co_await passo(t);
        depois = co_await marcaDoArquivo(t);
    };
    // Committed: told before the operations queued behind the write go on, so a read among them
    // finds the kept histories at the file's mark.
    std::function<void()> confirmada = [&] {
        if (abertura == guardados.abertura()) guardados.nenhumaMensagemMudou(antes, depois);
    };
    co_await conexao.transacao(std::move(tudo), db_desktop::Inicio::Imediato, std::move(confirmada));
}
