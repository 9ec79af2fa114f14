#include "ui/equipe/sala_da_equipe_tela.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "equipe/caixa_equipe.h"
#include "equipe/sala_page.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/equipe/chat_compartilhado_ui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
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
    _lista = new QListWidget(this);
    _lista->setObjectName(u"sala-mensagens"_s);
    _lista->setWordWrap(true);
    _lista->setSelectionMode(QAbstractItemView::NoSelection);
    _lista->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _lista->setSpacing(4);
    coluna->addWidget(_lista, 1);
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
    // A failed send is sent again by a double click on it.
    connect(_lista, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const QString cid = item->data(Qt::UserRole + 1).toString();
        if (!cid.isEmpty()) assincrono::soltar(_estado->reenviar(cid), u"[equipe] sala, reenviar: "_s);
    });
    // An AI room belongs in its shared AI chat.
    _estado->aoVirarChatDeIa = [this](const QString& sala) {
        assincrono::soltar(chat_compartilhado_ui::abrirChatCompartilhado(this, sala),
                           u"[equipe] sala de IA: "_s);
    };
    connect(_estado.get(), &SalaPage::mudou, this, &SalaDaEquipeTela::_redesenhar);
    _redesenhar();
    _estado->abrir();
}

SalaDaEquipeTela::~SalaDaEquipeTela() {
    _estado->fechar();
}

QString SalaDaEquipeTela::linhaDaMensagem(const QString& autor, const QString& texto, const QString& hora,
                                          const QString& estado, bool apagada) {
    QString corpo = apagada ? idioma::t(u"Mensagem apagada"_s) : texto;
    QString cabeca = autor;
    if (!hora.isEmpty()) cabeca += u" · "_s + hora;
    if (estado == u"enviando") cabeca += u" · "_s + idioma::t(u"Enviando…"_s);
    if (estado == u"falhou")
        cabeca += u" · "_s + idioma::t(u"Não enviada. Clique duas vezes para tentar de novo."_s);
    return cabeca + u'\n' + corpo;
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

    // Only what changed is touched: existing rows keep their place and are updated in place.
    const bool noFim = _lista->verticalScrollBar()->value() >= _lista->verticalScrollBar()->maximum() - 4;
    const QList<MensagemDaSala> mensagens = s.mensagensNaTela();
    QSet<QString> vistas;
    int linha = 0;
    for (const MensagemDaSala& m : mensagens) {
        const QString chave = m.id();
        vistas.insert(chave);
        if (s.primeiraNaoLida() == chave && s.naoLidas() > 0) {
            if (!_divisor) {
                _divisor = new QListWidgetItem;
                _divisor->setTextAlignment(Qt::AlignCenter);
                _divisor->setFlags(Qt::NoItemFlags);
            }
            _divisor->setText(
                u"— "_s + QString::number(s.naoLidas()) + u' ' +
                idioma::t(s.naoLidas() == 1 ? u"mensagem não lida"_s : u"mensagens não lidas"_s) + u" —"_s);
            if (_lista->row(_divisor) != linha) {
                if (_lista->row(_divisor) >= 0) _lista->takeItem(_lista->row(_divisor));
                _lista->insertItem(linha, _divisor);
            }
            ++linha;
        }
        const bool sistema = m.tipo() == u"sistema";
        const QString texto =
            sistema ? m.texto()
                    : linhaDaMensagem(m.autorNome().isEmpty() ? m.autorId() : m.autorNome(), m.texto(),
                                      m.criadaEm() > 0 ? tiques::horaCurta(m.criadaEm()) : QString(),
                                      m.estado(), m.apagada());
        QListWidgetItem* item = _itens.value(chave);
        if (!item) {
            item = new QListWidgetItem;
            _itens.insert(chave, item);
        }
        if (item->text() != texto) item->setText(texto);
        item->setData(Qt::UserRole + 1, m.local() && m.estado() == u"falhou" ? m.cid() : QString());
        // Room notices in the middle, this person's own messages on the right.
        item->setTextAlignment(sistema                    ? Qt::AlignCenter
                               : m.autorId() == s.conta() ? Qt::AlignRight | Qt::AlignVCenter
                                                          : Qt::AlignLeft | Qt::AlignVCenter);
        if (_lista->row(item) != linha) {
            if (_lista->row(item) >= 0) _lista->takeItem(_lista->row(item));
            _lista->insertItem(linha, item);
        }
        ++linha;
    }
    for (auto it = _itens.begin(); it != _itens.end();) {
        if (vistas.contains(it.key())) {
            ++it;
            continue;
        }
        delete it.value();
        it = _itens.erase(it);
    }
    if (noFim) _lista->scrollToBottom();
}

void SalaDaEquipeTela::_enviar() {
    const QString texto = _entrada->text();
    if (texto.trimmed().isEmpty()) return;
    _entrada->clear();
    assincrono::soltar(_estado->enviar(texto), u"[equipe] sala, enviar: "_s);
}
