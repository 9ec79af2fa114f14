#include "ui/equipe/sala_da_equipe_tela.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/sala_page.h"
#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/equipe/balao_da_sala.h"
#include "ui/equipe/chat_compartilhado_ui.h"

#include <QCryptographicHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

QLabel* rotulo(const QString& nome, QWidget* pai) {
    auto* l = new QLabel(pai);
    l->setObjectName(nome);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

} // namespace

SalaDaEquipeTela::SalaDaEquipeTela(const QString& salaId, const QString& equipeId, CaixaDaEquipe& caixa,
                                   QWidget* pai)
    : QWidget(pai), _estado(std::make_unique<SalaPage>(salaId, equipeId, caixa)) {
    setObjectName(u"sala-da-equipe"_s);
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(16, 12, 16, 12);
    coluna->setSpacing(8);
    _titulo = rotulo(u"sala-titulo"_s, this);
    QFont f = _titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    _titulo->setFont(f);
    coluna->addWidget(_titulo);
    _aviso = rotulo(u"sala-aviso"_s, this);
    _aviso->setVisible(false);
    coluna->addWidget(_aviso);
    _conversa = new ConversaEntrePessoas(this);
    coluna->addWidget(_conversa, 1);
    _digitando = rotulo(u"sala-digitando"_s, this);
    _digitando->setVisible(false);
    coluna->addWidget(_digitando);
    auto* linha = new QHBoxLayout;
    _entrada = new QLineEdit(this);
    _entrada->setObjectName(u"sala-entrada"_s);
    _entrada->setPlaceholderText(idioma::t(u"Escreva uma mensagem"_s));
    _enviarBotao = new QPushButton(idioma::t(u"Enviar"_s), this);
    _enviarBotao->setObjectName(u"sala-enviar"_s);
    linha->addWidget(_entrada, 1);
    linha->addWidget(_enviarBotao);
    coluna->addLayout(linha);

    connect(_entrada, &QLineEdit::returnPressed, this, &SalaDaEquipeTela::_enviar);
    connect(_enviarBotao, &QPushButton::clicked, this, &SalaDaEquipeTela::_enviar);
    // An AI room belongs in its shared AI chat.
    _estado->aoVirarChatDeIa = [this](const QString& sala) {
        assincrono::soltar(chat_compartilhado_ui::abrirChatCompartilhado(this, sala),
                           u"[equipe] sala de IA: "_s);
    };
    connect(_estado.get(), &SalaPage::mudou, this, &SalaDaEquipeTela::_redesenhar);
    _credencial = EquipeApi::credencialEmCache();
    _redesenhar();
    _estado->abrir();
    if (!_credencial) assincrono::soltar(_buscarCredencial(), u"[equipe] sala, credencial: "_s);
}

QCoro::Task<> SalaDaEquipeTela::_buscarCredencial() {
    QPointer<SalaDaEquipeTela> eu(this);
    const std::optional<EquipeApi::Credencial> c = co_await EquipeApi::credencial();
    if (!eu || !c || !eu->_estado->_vistaAtual()) co_return;
    eu->_credencial = c;
    eu->_redesenhar();
}

SalaDaEquipeTela::~SalaDaEquipeTela() {
    _estado->fechar();
}

void SalaDaEquipeTela::_redesenhar() {
    const SalaPage& s = *_estado;
    const QString nome = s.sala().is_object() && s.sala().contains("nome") && s.sala()["nome"].is_string()
                             ? QString::fromStdString(s.sala()["nome"].get<std::string>())
                             : QString();
    _titulo->setText(nome);
    _titulo->setVisible(!nome.isEmpty());
    if (s.semAcesso()) {
        _aviso->setText(idioma::t(u"Você não tem mais acesso a esta conversa."_s));
    } else if (s.erro()) {
        _aviso->setText(*s.erro());
    }
    _aviso->setVisible(s.semAcesso() || s.erro().has_value());
    _entrada->setEnabled(!s.semAcesso());
    _enviarBotao->setEnabled(!s.semAcesso());

    QStringList quem;
    for (const Json& p : s.digitando())
        if (const Json* n = json::campo(p, "nome"); n && n->is_string()) quem << json::formaDeTexto(*n);
    _digitando->setText(quem.isEmpty()
                            ? QString()
                            : quem.join(u", "_s) + u' ' +
                                  idioma::t(quem.size() == 1 ? u"está digitando…"_s : u"estão digitando…"_s));
    _digitando->setVisible(!quem.isEmpty());

    // The people of the room besides this person, for ticks and read marks.
    const QString eu = s.conta();
    QStringList outros;
    QHash<QString, Json> pessoas;
    if (const Json* ps = json::campo(s.sala(), "pessoas"); ps && ps->is_array())
        for (const Json& p : *ps) {
            const Json* id = p.is_object() ? json::campo(p, "id") : nullptr;
            const QString pid = id ? json::formaDeTexto(*id) : QString();
            if (pid.isEmpty()) continue;
            pessoas.insert(pid, p);
            if (pid != eu) outros << pid;
        }
    const Json* tipo = json::campo(s.sala(), "tipo");
    const bool grupo = !(tipo && tipo->is_string() && tipo->get<std::string>() == "direta");
    Json leituras = Json::object();
    for (auto it = s.leituras().constBegin(); it != s.leituras().constEnd(); ++it)
        leituras[it.key().toStdString()] = it.value();

    const QList<MensagemDaSala> mensagens = s.mensagensNaTela();
    QList<ItemDaConversa> itens;
    QHash<QString, MensagemDaSala> porId;
    QString ultimaMinha;
    for (const MensagemDaSala& m : mensagens) {
        ItemDaConversa item;
        item.mensagemId = m.id();
        item.autorId = m.autorId();
        item.criadaEm = QDateTime::fromSecsSinceEpoch(m.criadaEm());
        item.minha = m.autorId() == eu;
        item.sistema = m.tipo() == u"sistema";
        itens << item;
        porId.insert(m.id(), m);
        if (item.minha && !m.local()) ultimaMinha = m.id();
    }
    // By value: the timeline keeps these to rebuild rows later.
    const auto tiqueDe = [=](const MensagemDaSala& m) -> std::optional<EstadoDoTique> {
        if (m.autorId() != eu || m.tipo() == u"sistema") return std::nullopt;
        if (m.local()) return m.estado() == u"falhou" ? EstadoDoTique::falhou : EstadoDoTique::enviando;
        return tiques::tiqueDaMensagem(leituras, m.ordem(), outros);
    };
    const auto leitoresDe = [=](const MensagemDaSala& m) {
        QList<Json> r;
        if (!grupo || m.id() != ultimaMinha) return r;
        for (const QString& id : std::as_const(outros)) {
            const Json* marca =
                leituras.is_object() ? json::campo(leituras, id.toUtf8().constData()) : nullptr;
            const Json* vista = marca && marca->is_object() ? json::campo(*marca, "vista") : nullptr;
            if (vista && vista->is_number() && qint64(vista->get<double>()) >= m.ordem())
                r << pessoas.value(id);
        }
        return r;
    };
    QPointer<SalaDaEquipeTela> tela(this);
    const std::optional<EquipeApi::Credencial> credencial = _credencial;
    _conversa->definir(
        itens,
        [=, this](int i, bool bloco) -> QWidget* {
            const MensagemDaSala& m = mensagens.at(i);
            EntradasDaSala e;
            e.mensagem = m;
            e.minha = m.autorId() == eu;
            e.grupo = grupo;
            e.inicioDeBloco = bloco;
            e.tique = tiqueDe(m);
            if (m.local() && m.estado() == u"falhou") {
                const QString cid = m.cid();
                e.reenviar = [tela, cid] {
                    if (tela)
                        assincrono::soltar(tela->_estado->reenviar(cid), u"[equipe] sala, reenviar: "_s);
                };
            }
            e.meuId = eu;
            e.salaId = _estado->salaId();
            e.credencial = credencial;
            if (const QString r = m.respondeA(); !r.isEmpty() && porId.contains(r))
                e.respondida = porId.value(r);
            e.leitores = leitoresDe(m);
            return new BalaoDaSala(std::move(e));
        },
        [=](int i) -> QString {
            // What the bubble is drawn from: the message, its tick, its readers and the credential.
            const MensagemDaSala& m = mensagens.at(i);
            const std::optional<EstadoDoTique> t = tiqueDe(m);
            QByteArray leitores;
            for (const Json& l : leitoresDe(m))
                leitores += QByteArray::fromStdString(json::compacto(l));
            const QByteArray base = QByteArray::fromStdString(json::compacto(m.mapa)) + '|' +
                                    QByteArray::number(t ? int(*t) : -1) + '|' + leitores + '|' +
                                    QByteArray::number(credencial.has_value());
            return QString::fromLatin1(QCryptographicHash::hash(base, QCryptographicHash::Sha1).toHex());
        },
        s.primeiraNaoLida(), int(s.naoLidas()));
}

void SalaDaEquipeTela::_enviar() {
    const QString texto = _entrada->text();
    if (texto.trimmed().isEmpty()) return;
    _entrada->clear();
    assincrono::soltar(_estado->enviar(texto), u"[equipe] sala, enviar: "_s);
}
