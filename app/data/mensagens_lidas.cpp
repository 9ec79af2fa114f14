#include "data/mensagens_lidas.h"

#include <QCryptographicHash>
#include <QMutexLocker>

#include <cstring>

namespace {

void juntarAoDigestoDaLinha(QCryptographicHash& h, const void* dados, qsizetype tamanho) {
    h.addData(QByteArrayView(static_cast<const char*>(dados), tamanho));
}

void juntarTextoAoDigestoDaLinha(QCryptographicHash& h, QStringView texto) {
    const qint64 n = texto.size();
    juntarAoDigestoDaLinha(h, &n, sizeof n);
    juntarAoDigestoDaLinha(h, texto.utf16(), texto.size() * qsizetype(sizeof(char16_t)));
}

} // namespace

QByteArray MensagensLidas::digesto(const Linha& linha) {
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const auto& [nome, valor] : linha.colunas()) {
        juntarTextoAoDigestoDaLinha(h, nome);
        const qint32 tipo = valor.isValid() ? valor.typeId() : -1;
        juntarAoDigestoDaLinha(h, &tipo, sizeof tipo);
        switch (tipo) {
        case -1:
            break;
        case QMetaType::LongLong: {
            const qint64 n = valor.toLongLong();
            juntarAoDigestoDaLinha(h, &n, sizeof n);
            break;
        }
        case QMetaType::Double: {
            const double d = valor.toDouble();
            juntarAoDigestoDaLinha(h, &d, sizeof d);
            break;
        }
        default:
            juntarTextoAoDigestoDaLinha(h, valor.toString());
        }
    }
    return h.result();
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
        QByteArray d = digesto(l);
        const QString id = l.valor(u"id").toString();
        if (const auto it = anterior.porId.constFind(id); it != anterior.porId.cend() && it->digesto == d) {
            r << it->mensagem;
        } else {
            r << Message::fromRow(l);
            ++novas;
        }
        atual.porId.insert(id, Lida{std::move(d), r.last()});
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
