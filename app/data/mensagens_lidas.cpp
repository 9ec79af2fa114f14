#include "data/mensagens_lidas.h"

#include <QMutexLocker>

#include <bit>

Impressao MensagensLidas::impressao(const Linha& linha) {
    Impressao d;
    for (const auto& [nome, valor] : linha.colunas()) {
        d.juntar(QStringView(nome));
        const int tipo = valor.isValid() ? valor.typeId() : -1;
        d.juntar(quint64(qint64(tipo)));
        switch (tipo) {
        case -1:
            break;
        case QMetaType::LongLong:
            d.juntar(quint64(valor.toLongLong()));
            break;
        case QMetaType::Double:
            d.juntar(std::bit_cast<quint64>(valor.toDouble()));
            break;
        case QMetaType::QString:
            d.juntar(QStringView(*static_cast<const QString*>(valor.constData())));
            break;
        default:
            d.juntar(QStringView(valor.toString()));
        }
    }
    return d.juntar(quint64(linha.tamanho()));
}

QList<Message> MensagensLidas::ler(const QString& conversa, const QList<Linha>& linhas) {
    QMutexLocker trava(&_trava);
    DaConversa anterior = _conversas.take(conversa);
    DaConversa atual;
    atual.uso = ++_usos;
    QList<Message> r;
    r.reserve(linhas.size());
    qsizetype novas = 0;
    for (const Linha& l : linhas) {
        const QString id = l.valor(u"id").toString();
        const Impressao d = impressao(l);
        if (const auto it = anterior.porId.constFind(id); it != anterior.porId.cend() && it->impressao == d) {
            r << it->mensagem;
        } else {
            r << Message::fromRow(l);
            ++novas;
        }
        atual.porId.insert(id, Lida{d, r.last()});
    }
    _lidasDeNovo = novas;
    if (_conversas.size() >= kConversasLembradas) {
        auto maisAntiga = _conversas.begin();
        for (auto it = _conversas.begin(); it != _conversas.end(); ++it)
            if (it->uso < maisAntiga->uso) maisAntiga = it;
        _conversas.erase(maisAntiga);
    }
    _conversas.insert(conversa, std::move(atual));
    return r;
}

void MensagensLidas::esquecer() {
    QMutexLocker trava(&_trava);
    _conversas.clear();
}
