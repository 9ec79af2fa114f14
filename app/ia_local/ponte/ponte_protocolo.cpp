/*
 * Holds the pure rules of the bridge: which addresses count as local, how endpoints, discovery
 * datagrams and invitation texts are written, and how each is read back. Outgoing endpoints flow
 * from the machine's interfaces through a filter into host:port text; incoming ones are parsed,
 * filtered again by the same address test and deduplicated before dialing. Invitations make a
 * round trip through prefixed base64 JSON. The functions keep no state between calls, and bad
 * input yields an empty optional, a skipped entry or, for invitations, an exception carrying a
 * reason.
 */
#include "ia_local/ponte/ponte_protocolo.h"

#include "core/portas/chaves_da_fila.h"

#include <QNetworkInterface>
#include <QStringDecoder>

#include <algorithm>
#include <limits>

namespace {

// Outside JSON nests no deeper than this before it is walked.
constexpr std::size_t kProfundidadeDaLinha = 64;
// An invitation text is a few hundred characters; anything far longer is not one.
constexpr qsizetype kMaximoDoConvite = 16 * 1024;

bool ponteIpv4Privado(quint32 ip) {
    const quint8 a = quint8(ip >> 24), b = quint8(ip >> 16);
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168);
}

// The listed names match only as prefixes, and "br-" needs its hyphen, so an interface called
// "br0" stays in. "vmnet" matches anywhere in the name.
bool ponteInterfaceVirtual(const QString& nome) {
    const QString n = nome.toLower();
    for (const char* p : {"docker", "br-", "veth", "virbr", "lxc"})
        if (n.startsWith(QLatin1String(p))) return true;
    return n.contains(QLatin1String("vmnet"));
}

} // namespace

// Arrays and bare values are refused along with broken JSON, so callers may look up fields without
// checking the type first.
std::optional<Json> PonteProtocolo::lerLinha(const QString& linha) {
    auto lido = json::tentarLer(linha.toUtf8(), kProfundidadeDaLinha);
    if (!lido || !lido->is_object()) return std::nullopt;
    return lido;
}

// Loopback and link-local pass here; the list of advertised endpoints drops them separately.
bool PonteProtocolo::enderecoPrivado(const QHostAddress& endereco) {
    if (endereco.isNull()) return false;
    if (endereco.isLoopback() || endereco.isLinkLocal()) return true;
    if (endereco.protocol() == QAbstractSocket::IPv4Protocol)
        return ponteIpv4Privado(endereco.toIPv4Address());
    if (endereco.protocol() == QAbstractSocket::IPv6Protocol) {
        const Q_IPV6ADDR b = endereco.toIPv6Address();
        // An IPv4 peer can appear as ::ffff:192.168.0.2. Its first byte is 0, so without
        // unwrapping it the IPv6 test below would refuse it.
        bool mapeado = b[10] == 255 && b[11] == 255;
        for (int i = 0; i < 10 && mapeado; ++i)
            mapeado = b[i] == 0;
        if (mapeado)
            return ponteIpv4Privado(quint32(b[12]) << 24 | quint32(b[13]) << 16 | quint32(b[14]) << 8 |
                                    b[15]);
        // The mask ignores the lowest bit, so both fc and fd prefixes (unique local addresses)
        // pass.
        return (b[0] & 0xFE) == 0xFC;
    }
    return false;
}

// Ten base64 characters carry 60 bits, so ids that share their first eight bytes get the same
// mark. Short ids are padded to keep the length fixed.
QString PonteProtocolo::marcaDoPc(const QString& pc) {
    QString m = ChavesDaFila::b64(pc.toUtf8());
    while (m.size() < 10)
        m.append(u'x');
    return m.left(10);
}

QStringList PonteProtocolo::enderecosDeParaTeste(const QList<InterfaceDaPonte>& interfaces, quint16 porta) {
    QStringList saida;
    for (const InterfaceDaPonte& i : interfaces) {
        if (ponteInterfaceVirtual(i.nome)) continue;
        for (const QHostAddress& a : i.enderecos) {
            // Loopback and link-local addresses mean something only on this machine or this link,
            // so another device could not rely on them.
            if (!enderecoPrivado(a) || a.isLoopback() || a.isLinkLocal()) continue;
            saida << endpoint(a, porta);
        }
    }
    return saida;
}

QCoro::Task<QStringList> PonteProtocolo::enderecosLocais(quint16 porta) {
    QList<InterfaceDaPonte> interfaces;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        InterfaceDaPonte d{i.name(), {}};
        for (const QNetworkAddressEntry& e : i.addressEntries()) {
            QHostAddress a = e.ip();
            // A scope id names an interface of this machine and would end up in the endpoint text.
            a.setScopeId(QString());
            d.enderecos << a;
        }
        interfaces << d;
    }
    co_return enderecosDeParaTeste(interfaces, porta);
}

// IPv6 hosts get no brackets, as in "fd00::1:47815"; the reader depends on the port following the
// last colon.
QString PonteProtocolo::endpoint(const QHostAddress& endereco, quint16 porta) {
    QHostAddress a = endereco;
    bool ipv4 = false;
    const quint32 v4 = a.toIPv4Address(&ipv4);
    if (ipv4) a = QHostAddress(v4);
    return a.toString() + u':' + QString::number(porta);
}

std::optional<PonteProtocolo::Destino> PonteProtocolo::lerEndpoint(const QString& texto) {
    const qsizetype dois = texto.lastIndexOf(u':');
    if (dois <= 0) return std::nullopt;
    Destino d;
    d.host = texto.left(dois);
    bool ok = false;
    const uint porta = texto.mid(dois + 1).toUInt(&ok, 10);
    // A port that is unreadable, zero or above 65535 falls back to the default while the host is
    // kept; only a missing colon or empty host rejects the text.
    d.porta = ok && porta > 0 && porta <= 65535 ? quint16(porta) : kPortaTcp;
    return d;
}

std::vector<PonteProtocolo::Destino> PonteProtocolo::destinosParaDiscar(const QStringList& endpoints) {
    std::vector<Destino> saida;
    for (const QString& e : endpoints) {
        // The cap counts accepted destinations, so skipped entries use up no place.
        if (int(saida.size()) >= kDestinosMaximos) break;
        const auto d = lerEndpoint(e);
        if (!d) continue;
        QHostAddress endereco;
        // Only literal addresses parse here, so a host name is dropped without a DNS lookup.
        if (!endereco.setAddress(d->host) || !enderecoPrivado(endereco)) continue;
        const bool repetido = std::any_of(saida.begin(), saida.end(), [&](const Destino& o) {
            // Compares parsed addresses, so two spellings of one IPv6 address count as a repeat;
            // the same host on another port does not.
            return o.porta == d->porta && QHostAddress(o.host).isEqual(endereco);
        });
        if (!repetido) saida.push_back(*d);
    }
    return saida;
}

QByteArray PonteProtocolo::sondaDaDescoberta(const QString& marca) {
    return QByteArrayLiteral("LMP?") + marca.toUtf8();
}

// Answers only a probe that matches this mark exactly, from a local origin, while there is a TCP
// port to tell. An empty result means no reply is due.
std::optional<QByteArray> PonteProtocolo::respostaDaDescoberta(const QByteArray& carga,
                                                               const QHostAddress& origem,
                                                               const QString& marca,
                                                               std::optional<quint16> portaTcp) {
    if (!enderecoPrivado(origem)) return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString texto = utf8.decode(carga);
    if (texto != u"LMP?" + marca) return std::nullopt;
    if (!portaTcp) return std::nullopt;
    return (u"LMP!" + marca + u':' + QString::number(*portaTcp)).toUtf8();
}

// ---- Invitation

QString ConviteDaPonte::texto() const {
    Json e_ = Json::array();
    for (const QString& ponto : e)
        e_.push_back(json::js(ponto));
    const Json o = {{"pc", json::js(pc)},
                    {"n", json::js(n)},
                    {"k", json::js(ChavesDaFila::b64(k))},
                    {"s", json::js(ChavesDaFila::b64(s))},
                    {"e", e_},
                    {"x", x}};
    return QString::fromUtf16(kPrefixo) + ChavesDaFila::b64(json::bytes(o));
}

bool ConviteDaPonte::pareceConvite(const QString& texto) {
    return texto.trimmed().startsWith(QString::fromUtf16(kPrefixo));
}

// Throws "outro" when the prefix is absent, "formato" when the content is malformed and "vencido"
// when it has expired.
ConviteDaPonte ConviteDaPonte::ler(const QString& texto, qint64 agoraMs) {
    const QString limpo = texto.trimmed();
    if (!limpo.startsWith(QString::fromUtf16(kPrefixo))) throw ConviteInvalido(QStringLiteral("outro"));
    const QString corpo = limpo.mid(QString::fromUtf16(kPrefixo).size());
    ConviteDaPonte c;
    try {
        // Checked before decoding, so an oversized text costs neither the base64 nor the JSON
        // work.
        if (corpo.size() > kMaximoDoConvite) throw ConviteInvalido(QStringLiteral("formato"));
        auto lido = json::tentarLer(ChavesDaFila::deB64(corpo), kProfundidadeDaLinha);
        if (!lido || !lido->is_object()) throw ConviteInvalido(QStringLiteral("formato"));
        const Json& o = *lido;
        c.pc = json::qs(o.value("pc", Json()));
        c.n = json::qs(o.value("n", Json()));
        c.k = ChavesDaFila::deB64(json::qs(o.value("k", Json())));
        c.s = ChavesDaFila::deB64(json::qs(o.value("s", Json())));
        if (const Json* e = json::campo(o, "e"); e && e->is_array())
            for (const Json& ponto : *e)
                if (ponto.is_string()) c.e << json::qs(ponto);
        // An integer in range only: a real number (1.5, 9.3e18, 1e300) is no expiry, and
        // converting one beyond 64 bits would be undefined.
        const Json* x = json::campo(o, "x");
        if (!x || !x->is_number_integer()) throw ConviteInvalido(QStringLiteral("formato"));
        // 9223372036854775808 is one past the signed maximum and would turn negative in the
        // conversion below.
        if (x->is_number_unsigned() && x->get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throw ConviteInvalido(QStringLiteral("formato"));
        c.x = x->get<qint64>();
    } catch (const ConviteInvalido&) {
        // Passed on untouched so that the general handler below cannot replace it; other errors
        // from decoding or field access become "formato".
        throw;
    } catch (const std::exception&) {
        throw ConviteInvalido(QStringLiteral("formato"));
    }
    if (c.pc.isEmpty() || c.k.size() != 32 || c.s.size() < kBytesDoSegredo)
        throw ConviteInvalido(QStringLiteral("formato"));
    // Tested last, so a malformed invitation reports its format even when also expired. One whose
    // expiry equals the current millisecond is still accepted.
    if (c.x < agoraMs) throw ConviteInvalido(QStringLiteral("vencido"));
    return c;
}
