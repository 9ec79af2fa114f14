#include "mensagens/mensageiros.h"

#include "core/base/erros.h"
#include "core/texto/idioma.h"
#include "mensagens/conta_mensageiro.h"

#include <QHash>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

class Fixo : public Mensageiro {
public:
    Fixo(QString canal, QString nome, QString icone, QRgb cor, bool janela = false, bool humano7 = false)
        : _canal(std::move(canal)), _nome(std::move(nome)), _icone(std::move(icone)), _cor(cor),
          _janela(janela), _humano7(humano7) {}
    QString canal() const override { return _canal; }
    QString nome() const override { return _nome; }
    QString icone() const override { return _icone; }
    QRgb cor() const override { return _cor; }
    bool janelaDe24h() const override { return _janela; }
    bool respostaHumanaEm7Dias() const override { return _humano7; }

private:
    QString _canal, _nome, _icone;
    QRgb _cor;
    bool _janela, _humano7;
};

class MensageiroWhatsapp : public Fixo {
public:
    MensageiroWhatsapp()
        : Fixo(u"whatsapp"_s, u"WhatsApp"_s, u"chat"_s, qRgb(0x25, 0xD3, 0x66), true, false) {}
    QString rotuloDoId(const QString& id) const override {
        static const QRegularExpression digitos(u"^[0-9]+$"_s);
        return digitos.match(id).hasMatch() ? u"+"_s + id : id;
    }
    QString dicaNovaConversa() const override { return u"5511987654321"_s; }
};

class MensageiroInstagram : public Fixo {
public:
    MensageiroInstagram()
        : Fixo(u"instagram"_s, u"Instagram"_s, u"camera_alt"_s, qRgb(0xE1, 0x30, 0x6C), true, true) {}
    bool aceitaTipoAnexo(const QString& mime) const override {
        static const QRegularExpression tipos(u"^(image|video|audio)/[a-z0-9.+-]+$"_s,
                                              QRegularExpression::CaseInsensitiveOption);
        return tipos.match(mime).hasMatch();
    }
};

class MensageiroSite : public Fixo {
public:
    MensageiroSite() : Fixo(u"site"_s, u"Site"_s, u"language"_s, qRgb(0x4F, 0x46, 0xE5)) {}
    QCoro::Task<MensagemMsg> enviarTexto(SessaoDeMensagens sessao, ContaMensageiro conta, QString conversaId,
                                         QString texto, QString aparelho,
                                         OpcoesDoTexto opcoes) const override {
        // The helpdesk bridge's own sender is not part of this client yet: a bridged inbox
        // refuses rather than send by a path its conversations do not live on.
        if (envio_chatwoot::caixaSiteChatwoot(conta))
            throw ErroDeEstado(idioma::t(u"Não foi possível salvar"_s));
        co_return co_await Fixo::enviarTexto(std::move(sessao), std::move(conta), std::move(conversaId),
                                             std::move(texto), std::move(aparelho), std::move(opcoes));
    }
};

const QHash<QString, std::shared_ptr<const Mensageiro>>& registro() {
    static const QHash<QString, std::shared_ptr<const Mensageiro>> r = {
        {u"whatsapp"_s, std::make_shared<MensageiroWhatsapp>()},
        {u"line"_s, std::make_shared<Fixo>(u"line"_s, u"LINE"_s, u"line"_s, qRgb(0x06, 0xC7, 0x55))},
        {u"telegram"_s,
         std::make_shared<Fixo>(u"telegram"_s, u"Telegram"_s, u"telegram"_s, qRgb(0x26, 0xA5, 0xE4))},
        {u"messenger"_s, std::make_shared<Fixo>(u"messenger"_s, u"Messenger"_s, u"facebook"_s,
                                                qRgb(0x08, 0x66, 0xFF), true, true)},
        {u"instagram"_s, std::make_shared<MensageiroInstagram>()},
        {u"site"_s, std::make_shared<MensageiroSite>()},
    };
    return r;
}

QString textoDe(const Json& mapa, const char* chave) {
    if (!mapa.is_object()) return {};
    const auto it = mapa.find(chave);
    if (it == mapa.end()) return {};
    if (it->is_string()) return json::qs(*it);
    if (it->is_number_integer()) return QString::number(it->get<qint64>());
    return {};
}

} // namespace

bool Mensageiro::aceitaTipoAnexo(const QString& mime) const {
    static const QRegularExpression tipo(u"^[a-z0-9.+-]+/[a-z0-9.+-]+$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
    return tipo.match(mime).hasMatch();
}

QString Mensageiro::_base(const ContaMensageiro& conta, const QString& conversaId) {
    return u"/conta/"_s + MensagensApi::segmento(conta.id) + u"/conversa/"_s +
           MensagensApi::segmento(conversaId);
}

QCoro::Task<Json> Mensageiro::marcarLida(SessaoDeMensagens sessao, ContaMensageiro conta, QString conversaId,
                                         QString ultima, QString aparelho) const {
    const QString caminho = _base(conta, conversaId) + u"/lida"_s;
    Json corpo = {{"ultima", json::js(ultima)}, {"aparelho", json::js(aparelho)}};
    co_return co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
}

QCoro::Task<QString> Mensageiro::novaConversa(SessaoDeMensagens sessao, ContaMensageiro conta,
                                              QString numero) const {
    const QString caminho = u"/conta/"_s + MensagensApi::segmento(conta.id) + u"/conversas"_s;
    Json corpo = {{"numero", json::js(numero)}};
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
    co_return textoDe(r, "conversa");
}

QCoro::Task<MensagemMsg> Mensageiro::enviarTexto(SessaoDeMensagens sessao, ContaMensageiro conta,
                                                 QString conversaId, QString texto, QString aparelho,
                                                 OpcoesDoTexto opcoes) const {
    Json corpo = Json::object();
    corpo["texto"] = json::js(texto);
    if (opcoes.atendimentoHumano) corpo["tag"] = "HUMAN_AGENT";
    if (!opcoes.respondeA.isEmpty()) corpo["responde_a"] = json::js(opcoes.respondeA);
    if (opcoes.pelaIa) corpo["pela_ia"] = true;
    if (!opcoes.sugestao.isEmpty()) corpo["sugestao"] = json::js(opcoes.sugestao);
    corpo["aparelho"] = json::js(aparelho);
    const QString caminho = _base(conta, conversaId) + u"/texto"_s;
    const Json r = co_await MensagensApi::pedir(std::move(sessao), u"POST"_s, caminho, std::move(corpo));
    const auto it = r.find("mensagem");
    if (it == r.end() || !it->is_object())
        throw json::ErroDeFormato("a resposta do envio não traz a mensagem");
    co_return MensagemMsg::deEvento(*it);
}

bool Mensageiro::podeReagir(const ContaMensageiro& conta, const MensagemMsg& m) const {
    if (canal() != u"whatsapp" || !conta.possoResponder() || m.interna || m.conteudoOcultado()) return false;
    if (!m.id.startsWith(u"wamid.") || m.conta_id != conta.id || conta.canal() != canal()) return false;
    const auto it = conta.mapa.find("recursos_mensagens");
    if (it == conta.mapa.end() || !it->is_array()) return false;
    for (const Json& r : *it)
        if (r.is_string() && json::qs(r) == u"reagir") return true;
    return false;
}

std::shared_ptr<const Mensageiro> Mensageiros::de(const QString& canal) {
    if (const auto it = registro().constFind(canal); it != registro().cend()) return *it;
    return std::make_shared<Fixo>(canal, canal, u"forum"_s, qRgb(0x64, 0x74, 0x8B));
}

const QStringList& Mensageiros::canais() {
    static const QStringList c = {u"whatsapp"_s,  u"line"_s,      u"telegram"_s,
                                  u"messenger"_s, u"instagram"_s, u"site"_s};
    return c;
}

bool envio_chatwoot::caixaSiteChatwoot(const ContaMensageiro& conta) {
    static const QRegularExpression id(u"^site:cw\\.2\\.(3|6|7)$"_s);
    return conta.canal() == u"site" && conta.sim("bridge_chatwoot") && id.match(conta.id).hasMatch();
}
