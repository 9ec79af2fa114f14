#include "apoio/anexos_da_sala.h"

#include <QCryptographicHash>

using namespace Qt::StringLiterals;

namespace apoio {

AnexosDaSala::AnexosDaSala(ServidorSimulado& servidor) {
    servidor.roteirizar("GET", u"/zu/equipe/sala/*"_s, [this](const PedidoGravado& p) {
        const QStringList partes = p.caminho.split(u'/');
        // "", "zu", "equipe", "sala", <room>, "anexo"
        if (partes.size() != 6 || partes[5] != u"anexo"_s || !p.consulta.startsWith(u"id="_s))
            return Roteiro::json(404, R"({"error":"not_found"})");
        const QByteArray autorizacao = p.cabecalho("authorization");
        if (!autorizacao.startsWith("Bearer ") || !chaves.contains(autorizacao.mid(7)))
            return Roteiro::json(403, R"({"error":"forbidden"})");
        const auto achado = _anexos.constFind(partes[4] + u'|' + p.consulta.mid(3));
        if (achado == _anexos.cend()) return Roteiro::json(404, R"({"error":"not_found"})");
        Roteiro r;
        r.tipo = "application/octet-stream";
        const QByteArray& bytes = *achado;
        if (const auto comporta = std::exchange(segurarProxima, nullptr)) {
            const qsizetype metade = bytes.size() / 2;
            r.pedacos = {Pedaco{0, bytes.left(metade), {}}, Pedaco{0, bytes.mid(metade), comporta}};
        } else if (!dizerTamanho) {
            r.pedacos = {Pedaco{0, bytes, {}}};
        } else {
            r.corpo = bytes;
        }
        return r;
    });
}

QString AnexosDaSala::guardar(const QString& sala, const QByteArray& bytes) {
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    _anexos.insert(sala + u'|' + hash, bytes);
    return u"/zu/equipe/sala/"_s + sala + u"/anexo?id="_s + hash;
}

void AnexosDaSala::trocar(const QString& referencia, const QByteArray& bytes) {
    const QStringList partes = referencia.section(u'?', 0, 0).split(u'/');
    _anexos.insert(partes.value(4) + u'|' + referencia.section(u"?id="_s, 1), bytes);
}

} // namespace apoio
