/*
 * Turns the team's JSON into the texts, choices and counts that the management screens show, and
 * sends changes to a team. Field reads through textoDe, inteiroDe and objetosDe give an empty or
 * zero value for a missing key, and the functions that depend on the current time accept it as an
 * optional argument in seconds. DetalheDaEquipe holds the last detail and emits mudou after each
 * replacement; its fazer sends a change, takes the reply or calls carregarDetalhe, and then
 * reloads the shared EquipeEstado. The audit-log functions share one table, with fallbacks for an
 * unknown action.
 */
#include "equipe/gestao_equipe.h"

#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "sync/zu_sync.h"

#include <QDateTime>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

namespace gestao_equipe {

QString textoDe(const Json& objeto, const char* chave) {
    if (!objeto.is_object()) return {};
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

qint64 inteiroDe(const Json& objeto, const char* chave) {
    if (!objeto.is_object()) return 0;
    const Json* v = json::campo(objeto, chave);
    if (!v || !v->is_number()) return 0;
    if (v->is_number_integer()) return v->get<qint64>();
    const double d = v->get<double>();
    // A fraction is dropped; a value past 64 bits reads as nothing.
    if (!(d > -9.2e18 && d < 9.2e18)) return 0;
    // Truncates toward zero: 2.9 gives 2 and -2.9 gives -2. The negated range test above also
    // catches NaN, whose conversion to an integer would be undefined.
    return qint64(d);
}

// Objects are copied out, so the returned list stays usable after the source JSON is replaced.
QList<Json> objetosDe(const Json& objeto, const char* chave) {
    QList<Json> r;
    const Json* lista = objeto.is_object() ? json::campo(objeto, chave) : nullptr;
    if (!lista || !lista->is_array()) return r;
    for (const Json& x : *lista)
        if (x.is_object()) r << x;
    return r;
}

namespace {

qint64 agoraEmSegundos(std::optional<qint64> agoraS) {
    return agoraS ? *agoraS : relogio::agoraMs() / 1000;
}

QString doisDigitos(int n) {
    return u"%1"_s.arg(n, 2, 10, QLatin1Char('0'));
}

QDateTime local(qint64 segundos) {
    return QDateTime::fromSecsSinceEpoch(segundos).toLocalTime();
}

} // namespace

// Each test checks only its upper limit, so the order of the bands matters. Counts round down:
// 3,599 s is 59 min and 172,800 s is 2 days. A future moment gives a negative difference and reads
// as "agora". Here "ontem" means 24 to 48 hours elapsed, while diaDoRegistro compares calendar
// days.
QString textoDeHaQuanto(qint64 segundos, std::optional<qint64> agoraS) {
    if (segundos < 1) return {};
    const qint64 passou = agoraEmSegundos(agoraS) - segundos;
    if (passou < 60) return idioma::t(u"agora"_s);
    if (passou < 3600) return idioma::t(u"há"_s) + u' ' + QString::number(passou / 60) + u" min"_s;
    if (passou < 86400) return idioma::t(u"há"_s) + u' ' + QString::number(passou / 3600) + u" h"_s;
    if (passou < 2 * 86400) return idioma::t(u"ontem"_s);
    if (passou < 7 * 86400)
        return idioma::t(u"há"_s) + u' ' + QString::number(passou / 86400) + u' ' + idioma::t(u"dias"_s);
    const QDate d = local(segundos).date();
    return doisDigitos(d.day()) + u'/' + doisDigitos(d.month());
}

QString dataCurta(qint64 segundos) {
    if (segundos < 1) return {};
    const QDateTime t = local(segundos);
    return doisDigitos(t.date().day()) + u'/' + doisDigitos(t.date().month()) + u' ' +
           doisDigitos(t.time().hour()) + u':' + doisDigitos(t.time().minute());
}

QString rotuloDoPapelDaEquipe(const QString& papel) {
    if (papel == u"dono") return idioma::t(u"Dono"_s);
    if (papel == u"admin") return idioma::t(u"Admin"_s);
    return idioma::t(u"Membro"_s);
}

// The list holds bare ids, not member objects. Both sides take their text form first, so ids are
// compared as text.
bool bloqueado(const Json& membro, const Json& bloqueados) {
    if (!bloqueados.is_array()) return false;
    const QString id = textoDe(membro, "user_id");
    for (const Json& b : bloqueados)
        if (json::formaDeTexto(b) == id) return true;
    return false;
}

// Combines the viewer's role with the member's. An admin looking at a "membro" gets the copies,
// the direct conversation, block or unblock, and removal, but no role change; looking at another
// admin, the removal is absent too.
QList<AcaoDoMembro> acoesDe(const Json& membro, const QString& viewer, const Json& bloqueados, bool proprio) {
    const QString papel = textoDe(membro, "papel");
    QList<AcaoDoMembro> r;
    r << AcaoDoMembro{idioma::t(u"Copiar nome"_s), u"copiar"_s, u"copiar-nome"_s, false, {}};
    if (!textoDe(membro, "email").trimmed().isEmpty())
        r << AcaoDoMembro{idioma::t(u"Copiar e-mail"_s), u"email"_s, u"copiar-email"_s, false, {}};
    // Returning here keeps the entries below off the viewer's own row, since their conditions do
    // not look at proprio.
    if (proprio) return r;
    r << AcaoDoMembro{idioma::t(u"Conversa direta"_s), u"conversa"_s, u"direta"_s, false,
                      u"membro-menu-direta"_s};
    if (viewer == u"dono" && papel == u"membro")
        r << AcaoDoMembro{idioma::t(u"Tornar admin"_s), u"escudo"_s, u"admin"_s, false,
                          u"membro-menu-admin"_s};
    if (viewer == u"dono" && papel == u"admin")
        r << AcaoDoMembro{idioma::t(u"Tirar admin"_s), u"escudo"_s, u"membro"_s, false,
                          u"membro-menu-membro"_s};
    if (viewer == u"dono" && papel != u"dono")
        r << AcaoDoMembro{idioma::t(u"Passar a posse"_s), u"premio"_s, u"transferir"_s, false,
                          u"membro-menu-transferir"_s};
    if (bloqueado(membro, bloqueados))
        r << AcaoDoMembro{idioma::t(u"Desbloquear"_s), u"cadeado_aberto"_s, u"desbloquear"_s, false, {}};
    else
        r << AcaoDoMembro{idioma::t(u"Bloquear"_s), u"cadeado"_s, u"bloquear"_s, true, {}};
    // An owner may remove whoever is not an owner; an admin needs the role to be exactly "membro",
    // so a member with an unknown role is removable by an owner alone.
    if ((viewer == u"dono" || viewer == u"admin") && papel != u"dono" &&
        (viewer == u"dono" || papel == u"membro"))
        r << AcaoDoMembro{idioma::t(u"Remover da equipe"_s), u"lixeira"_s, u"remover"_s, true,
                          u"membro-menu-remover"_s};
    return r;
}

// Name and e-mail are searched as one text, so "silva ana@" can match across the space between
// them.
bool passaNaBusca(const Json& membro, const QString& busca) {
    const QString b = busca.trimmed().toLower();
    if (b.isEmpty()) return true;
    return (textoDe(membro, "nome") + u' ' + textoDe(membro, "email")).toLower().contains(b);
}

QString linhaDoConvite(const Json& c, std::optional<qint64> agoraS) {
    QStringList partes;
    partes << rotuloDoPapelDaEquipe(textoDe(c, "papel"));
    partes << idioma::t(u"vale até"_s) + u' ' + dataCurta(inteiroDe(c, "expira_em"));
    const bool link = textoDe(c, "tipo") == u"link";
    if (link) {
        const qint64 usos = inteiroDe(c, "usos");
        // A cap of 0 or less, which is also how a missing key reads, counts as no cap: 3 uses give
        // "usado 3 vezes", while a cap of 10 gives "usado 3 de 10".
        const qint64 max = inteiroDe(c, "max_usos");
        if (max <= 0)
            partes << idioma::t(u"usado"_s) + u' ' + QString::number(usos) + u' ' +
                          idioma::t(usos == 1 ? u"vez"_s : u"vezes"_s);
        else
            partes << idioma::t(u"usado"_s) + u' ' + QString::number(usos) + u' ' + idioma::t(u"de"_s) +
                          u' ' + QString::number(max);
    } else if (inteiroDe(c, "enviado_em") > 0) {
        // Reached only with a positive time, because textoDeHaQuanto gives an empty text below 1
        // and would leave "enviado" standing alone.
        partes << idioma::t(u"enviado"_s) + u' ' + textoDeHaQuanto(inteiroDe(c, "enviado_em"), agoraS);
    }
    const QString por = textoDe(c, "convidado_por");
    if (!por.isEmpty()) partes << idioma::t(u"por"_s) + u' ' + por;
    return partes.join(u" · "_s);
}

// The result is in hours and derived from the time left, since the detail gives an end moment.
// 28,800 s is 8 hours: an end 100,000 s ahead gives 168 and one 20,000 s ahead gives 8, so the
// same mute moves from 168 to 8 as its end nears. The value -1 must be caught before the
// subtraction.
int escolhaDoSilencio(const Json& detalhe, std::optional<qint64> agoraS) {
    if (!detalhe.is_object() || detalhe.value("silenciada", Json(false)) != true) return 0;
    const qint64 ate = inteiroDe(detalhe, "silenciada_ate");
    if (ate == -1) return -1;
    return ate - agoraEmSegundos(agoraS) > 28'800 ? 168 : 8;
}

// "12a", "1.5", an empty field and a number beyond 64 bits all give 0, the same as a typed 0.
qint64 tetoDigitado(const QString& texto) {
    bool ok = false;
    const qint64 n = texto.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Case counts: "time a" does not confirm "Time A".
bool nomeConfirmaApagar(const QString& digitado, const QString& nome) {
    return digitado.trimmed() == nome.trimmed();
}

} // namespace gestao_equipe

// Nothing is loaded here. The state is held by reference and must outlive this object and its
// requests in flight, because fazer still uses it after this object is gone.
DetalheDaEquipe::DetalheDaEquipe(QString equipeId, EquipeEstado& estado, std::function<void(QString)> avisar,
                                 QObject* pai)
    : QObject(pai), _equipeId(std::move(equipeId)), _estado(estado), _avisar(std::move(avisar)) {}

// Empty until the first detail arrives, so admin() and dono() answer false until then.
QString DetalheDaEquipe::papel() const {
    return _detalhe ? gestao_equipe::textoDe(*_detalhe, "papel") : QString();
}

bool DetalheDaEquipe::admin() const {
    const QString p = papel();
    return p == u"dono" || p == u"admin";
}

bool DetalheDaEquipe::dono() const {
    return papel() == u"dono";
}

QList<Json> DetalheDaEquipe::membros() const {
    return _detalhe ? gestao_equipe::objetosDe(*_detalhe, "membros") : QList<Json>();
}

void DetalheDaEquipe::definirParaTeste(Json detalhe) {
    _detalhe = std::move(detalhe);
    Q_EMIT mudou();
}

// The object can be destroyed while the request is in flight, so no member may be touched after
// the wait until vivo is checked. The old detail is replaced only once the whole reply is here.
QCoro::Task<> DetalheDaEquipe::carregarDetalhe() {
    QPointer<DetalheDaEquipe> vivo(this);
    const QString caminho = u"/"_s + ZuSync::segmento(_equipeId);
    try {
        auto lendo = EquipeApi::pedir("GET", caminho);
        Json r = co_await std::move(lendo);
        if (!vivo) co_return;
        _detalhe = std::move(r);
        Q_EMIT mudou();
    } catch (const std::exception& e) {
        // The error ends here as a notice and the awaiting caller does not see it, so fazer still
        // returns true when only its second read fails.
        if (vivo && _avisar) _avisar(EquipeApi::textoDoErro(e));
    }
}

// Arguments are taken by value because the coroutine still reads some of them after it suspends,
// when the caller's own may be gone.
QCoro::Task<bool> DetalheDaEquipe::fazer(QByteArray metodo, QString caminho, std::optional<Json> corpo,
                                         QString ok, bool reler) {
    QPointer<DetalheDaEquipe> vivo(this);
    // Copied to a local so that the lambda below captures no this and can run after the object is
    // destroyed.
    EquipeEstado* estado = &_estado;
    // The team list, names, roles and counts shown elsewhere follow the change.
    const auto recarregarEquipes = [estado] {
        // The reload is not awaited, so fazer can finish before the team list is current.
        assincrono::soltar(estado->carregar(), u"[equipe] recarregar equipes: "_s);
    };
    try {
        auto pedindo = EquipeApi::pedir(metodo, caminho, std::move(corpo));
        Json r = co_await std::move(pedindo);
        // The request succeeded even though the tab is gone: the list is reloaded and the result
        // is true, but no notice is shown and no member is touched.
        if (!vivo) {
            recarregarEquipes();
            co_return true;
        }
        if (!ok.isEmpty() && _avisar) _avisar(ok);
        // Only a reply with a list of members counts as a full detail. Storing a smaller reply
        // would leave membros() empty.
        const Json* membros = json::campo(r, "membros");
        if (membros && membros->is_array()) {
            _detalhe = std::move(r);
            Q_EMIT mudou();
        } else if (reler) {
            auto lendo = carregarDetalhe();
            co_await std::move(lendo);
        }
    } catch (const std::exception& e) {
        if (vivo && _avisar) _avisar(EquipeApi::textoDoErro(e));
        co_return false;
    }
    // This object may have been destroyed during the second read, so from here on only the
    // captured state pointer is used. A failed request returns earlier and reloads nothing.
    recarregarEquipes();
    co_return true;
}

namespace gestao_equipe {

// Tests the largest band first and rounds to the nearest: 4,560 gives "4.6 mil", 12,700 gives "13
// mil" and 1,270,000 gives "1.3 mi". QString::number ignores the locale, which keeps the decimal
// point.
QString numeroCurto(qint64 n) {
    if (n >= 1'000'000) return QString::number(double(n) / 1e6, 'f', 1) + u" mi"_s;
    if (n >= 10'000) return QString::number(qint64(std::llround(double(n) / 1e3))) + u" mil"_s;
    if (n >= 1'000) return QString::number(double(n) / 1e3, 'f', 1) + u" mil"_s;
    return QString::number(n);
}

namespace {

// One row of the audit table, pointing at string literals. The label is stored untranslated and
// goes through idioma::t on each read; the other texts are keys returned as they are.
struct LinhaDaAcao {
    const char16_t* chave;
    const char16_t* grupo;
    const char16_t* rotulo;
    const char16_t* icone;
    QRgb cor;
};

constexpr QRgb kAzul = 0xFF2563EB, kVerde = 0xFF16A34A, kVermelho = 0xFFDC2626, kCiano = 0xFF0891B2,
               kArdosia = 0xFF64748B, kVioleta = 0xFF7C3AED, kRoxo = 0xFF9333EA, kVerdeAzulado = 0xFF0D9488,
               kLaranja = 0xFFEA580C, kAmbar = 0xFFCA8A04;

// Keys must stay unique, since the first match wins. An action without a row falls into the
// "ajustes" group and icon and shows its raw key as the label. Labels ending in "de", "para" or a
// colon read on into the detail text that follows them.
const LinhaDaAcao kAcoes[] = {
    {u"criou", u"ajustes", u"criou a equipe", u"relatar", kAzul},
    {u"entrou", u"pessoas", u"entrou", u"entrar", kVerde},
    {u"saiu", u"pessoas", u"saiu", u"sair", kVermelho},
    {u"removeu", u"pessoas", u"removeu", u"sair", kVermelho},
    {u"convidou", u"pessoas", u"convidou", u"adicionar", kCiano},
    {u"recusou", u"pessoas", u"recusou o convite", u"cancelar", kArdosia},
    {u"promoveu", u"pessoas", u"promoveu a admin", u"escudo", kVioleta},
    {u"rebaixou", u"pessoas", u"tirou o admin de", u"escudo", kVioleta},
    {u"transferiu", u"pessoas", u"passou a posse para", u"escudo", kVioleta},
    {u"criou_link", u"pessoas", u"criou um link de convite", u"adicionar", kCiano},
    {u"cancelou_convite", u"pessoas", u"cancelou um convite", u"cancelar", kArdosia},
    {u"criou_canal", u"conversas", u"criou o canal", u"grupos", kAzul},
    {u"criou_grupo", u"conversas", u"criou o grupo", u"grupos", kAzul},
    {u"compartilhou", u"conversas", u"compartilhou a conversa", u"brilhos", kRoxo},
    {u"apagou_conversa", u"conversas", u"apagou a conversa", u"lixeira", kVermelho},
    {u"tirou_conversa", u"conversas", u"tirou da equipe a conversa de", u"ajustes", kVerdeAzulado},
    {u"trouxe_conversa", u"conversas", u"trouxe para a equipe a conversa", u"brilhos", kRoxo},
    {u"pessoas_conversa", u"conversas", u"mudou quem está numa conversa:", u"ajustes", kVerdeAzulado},
    {u"arquivou_canal", u"conversas", u"arquivou o canal", u"arquivar", kArdosia},
    {u"desarquivou_canal", u"conversas", u"desarquivou o canal", u"arquivar", kArdosia},
    {u"apagou_mensagem", u"moderacao", u"apagou uma mensagem de", u"lixeira", kVermelho},
    {u"denunciou", u"moderacao", u"denunciou uma mensagem de", u"relatar", kLaranja},
    {u"renomeou", u"ajustes", u"renomeou a equipe para", u"ajustes", kVerdeAzulado},
    {u"equipe_paga", u"ajustes", u"mudou \"a equipe paga\":", u"plano", kAmbar},
    {u"mudou_logo", u"ajustes", u"trocou a logo da equipe", u"ajustes", kVerdeAzulado},
    {u"tirou_logo", u"ajustes", u"tirou a logo da equipe", u"ajustes", kVerdeAzulado},
    {u"mudou_descricao", u"ajustes", u"mudou a descrição da equipe", u"ajustes", kVerdeAzulado},
    {u"mudou_permissoes", u"ajustes", u"mudou as permissões da equipe", u"ajustes", kVerdeAzulado},
    {u"mudou_ponte", u"ajustes", u"mudou quem a IA consulta para", u"ajustes", kVerdeAzulado},
};

// Returns a pointer into the static table, or null for an unknown key, so each caller needs its
// own fallback.
const LinhaDaAcao* linhaDaAcao(const QString& acao) {
    for (const LinhaDaAcao& l : kAcoes)
        if (acao == QStringView(l.chave)) return &l;
    return nullptr;
}

} // namespace

QString grupoDaAcao(const QString& acao) {
    const LinhaDaAcao* l = linhaDaAcao(acao);
    return l ? QString::fromUtf16(l->grupo) : u"ajustes"_s;
}

QString rotuloDaAcaoDaEquipe(const QString& acao) {
    const LinhaDaAcao* l = linhaDaAcao(acao);
    return l ? idioma::t(QString::fromUtf16(l->rotulo)) : acao;
}

// A few actions carry a code as their detail, which becomes a sentence here or is hidden; other
// details pass through unchanged. For "equipe_paga", whatever is not "ligada" reads as
// "desligada".
QString detalheDoRegistro(const QString& acao, const QString& detalhe) {
    if (acao == u"mudou_permissoes") return {};
    if (acao == u"equipe_paga") return idioma::t(detalhe == u"ligada" ? u"ligada"_s : u"desligada"_s);
    if (acao == u"entrou" && detalhe == u"link") return idioma::t(u"pelo link"_s);
    if (acao == u"entrou" && detalhe == u"email") return idioma::t(u"pelo convite por e-mail"_s);
    return detalhe;
}

IconeDaAcao iconeDaAcao(const QString& acao) {
    const LinhaDaAcao* l = linhaDaAcao(acao);
    return l ? IconeDaAcao{QString::fromUtf16(l->icone), l->cor} : IconeDaAcao{u"ajustes"_s, kVerdeAzulado};
}

// Just after midnight an entry ten minutes old reads as "Ontem", where textoDeHaQuanto would say
// 10 min. A day after today is written out as a date.
QString diaDoRegistro(qint64 segundos, std::optional<qint64> agoraS) {
    const QDate dia = local(segundos).date();
    // Calendar days, not 24-hour steps: a day with a clock change is still one day.
    const QDate hoje = local(agoraEmSegundos(agoraS)).date();
    if (dia == hoje) return idioma::t(u"Hoje"_s);
    if (dia == hoje.addDays(-1)) return idioma::t(u"Ontem"_s);
    return doisDigitos(dia.day()) + u'/' + doisDigitos(dia.month()) + u'/' + QString::number(dia.year());
}

// Counting from 29 down to 0 makes today the last entry. Stepping by QDate crosses month and year
// ends correctly, and the two-digit padding lets the keys sort as text in date order.
QStringList ultimosTrintaDias(std::optional<qint64> agoraS) {
    const QDate hoje = local(agoraEmSegundos(agoraS)).date();
    QStringList r;
    for (int n = 29; n >= 0; --n) {
        const QDate d = hoje.addDays(-n);
        r << QString::number(d.year()) + u'-' + doisDigitos(d.month()) + u'-' + doisDigitos(d.day());
    }
    return r;
}

int onlineDaEquipe(const QString& equipeId, qint64 onlineDoResumo, qint64 membros, const QString& eu,
                   const QList<SalaParaPresenca>& salas) {
    // A set, because one person can appear in several rooms, under pessoas and as contato, and
    // must count once.
    QSet<QString> pessoas;
    for (const SalaParaPresenca& s : salas) {
        if (s.equipeId != equipeId) continue;
        if (s.pessoas.is_array())
            for (const Json& p : s.pessoas)
                if (p.is_object() && p.value("online", Json(false)) == true) {
                    const QString id = textoDe(p, "id");
                    if (id != eu) pessoas.insert(id);
                }
        if (s.contato.is_object() && s.contato.value("online", Json(false)) == true) {
            const QString id = textoDe(s.contato, "id");
            if (id != u"ia") pessoas.insert(id);
        }
    }
    if (!pessoas.isEmpty()) return int(pessoas.size());
    // Used only when the rooms show nobody. The summary counts the viewer, hence the minus one: 5
    // gives 4, 0 gives 0, and 9 with 3 members gives 3. The inner max keeps the upper bound at 0
    // or more, since std::clamp needs its bounds in order.
    return int(std::clamp<qint64>(onlineDoResumo - 1, 0, std::max<qint64>(0, membros)));
}

QString tokenDoConvite(const QString& colado) {
    // The token must be followed by "/", "?", "#" or the end, so a run of 70 allowed characters is
    // not cut to its first 64: nothing matches and the trimmed text is returned whole.
    static const QRegularExpression noLink(u"/equipe/convite/([A-Za-z0-9_-]{16,64})(?:[/?#]|$)"_s);
    const QString t = colado.trimmed();
    const QRegularExpressionMatch m = noLink.match(t);
    return m.hasMatch() ? m.captured(1) : t;
}

} // namespace gestao_equipe
