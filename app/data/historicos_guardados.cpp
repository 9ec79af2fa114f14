#include "data/historicos_guardados.h"

#include <QMutexLocker>

std::optional<QList<Message>> HistoricosGuardados::ler(const QString& conversa, const Marca& marca) {
    QMutexLocker trava(&_trava);
    const auto it = _conversas.find(conversa);
    if (it == _conversas.end() || it->marca != marca) return std::nullopt;
    if (!it->porLer.isEmpty()) {
        QList<Message> lidas = it->mensagens;
        try {
            for (Message& m : lidas)
                if (const auto linha = it->porLer.constFind(m.id); linha != it->porLer.cend())
                    m = Message::fromRow(*linha);
        } catch (...) {
            _conversas.erase(it);
            throw;
        }
        it->mensagens = std::move(lidas);
        it->porLer.clear();
    }
    it->uso = ++_usos;
    return it->mensagens;
}

void HistoricosGuardados::guardar(const QString& conversa, const Marca& marca, const QList<Message>& mensagens) {
    QMutexLocker trava(&_trava);
    if (!_conversas.contains(conversa) && _conversas.size() >= kConversasLembradas) {
        auto maisAntiga = _conversas.begin();
        for (auto it = _conversas.begin(); it != _conversas.end(); ++it)
            if (it->uso < maisAntiga->uso) maisAntiga = it;
        _conversas.erase(maisAntiga);
    }
    _conversas.insert(conversa, DaConversa{marca, mensagens, {}, ++_usos});
}

void HistoricosGuardados::mudouUmaMensagem(const Marca& antes, const Marca& depois, const QString& id,
                                            const std::optional<Linha>& linha) {
    QMutexLocker trava(&_trava);
    const QString destino = linha ? linha->valor(u"conversation_id").toString() : QString();
    std::optional<qint64> criacao;
    if (linha)
        if (const QVariant v = linha->valor(u"created_at"); v.typeId() == QMetaType::LongLong) criacao = v.toLongLong();
    for (auto it = _conversas.begin(); it != _conversas.end();) {
        DaConversa& d = *it;
        if (d.marca != antes) {
            ++it;
            continue;
        }
        d.mensagens.removeIf([&id](const Message& m) { return m.id == id; });
        d.porLer.remove(id);
        bool incerta = false;
        if (linha && destino == it.key()) {
            if (!criacao) {
                incerta = true;
            } else {
                qsizetype lugar = d.mensagens.size();
                for (qsizetype i = 0; i < d.mensagens.size(); ++i) {
                    const qint64 c = d.mensagens.at(i).createdAt;
                    if (c == *criacao) incerta = true;
                    if (c > *criacao) {
                        lugar = i;
                        break;
                    }
                }
                d.mensagens.insert(lugar, Message(id, destino, QString(), {}, *criacao, *criacao));
                d.porLer.insert(id, *linha);
            }
        }
        if (incerta) {
            it = _conversas.erase(it);
            continue;
        }
        d.marca = depois;
        ++it;
    }
}

void HistoricosGuardados::nenhumaMensagemMudou(const Marca& antes, const Marca& depois) {
    QMutexLocker trava(&_trava);
    for (DaConversa& d : _conversas)
        if (d.marca == antes) d.marca = depois;
}

void HistoricosGuardados::esquecer() {
    QMutexLocker trava(&_trava);
    _conversas.clear();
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
    co_await conexao.transacao(std::move(tudo));
    // Committed.
    if (abertura == guardados.abertura()) guardados.nenhumaMensagemMudou(antes, depois);
}
