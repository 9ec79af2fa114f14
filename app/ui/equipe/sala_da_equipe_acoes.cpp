// The actions on one message of a team room's screen: its menu at the pointer, and what each
// choice does once the account is still the one the menu opened for. Deleting for everybody
// asks first; a report asks why; every failure ends in one team notice.

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "ui/base/largura.h"
#include "ui/base/menu_com_secoes.h"
#include "ui/conversa_entre_pessoas/tiques.h"
#include "ui/equipe/acoes_da_conversa.h"
#include "ui/equipe/equipe_page.h"
#include "ui/equipe/lido_por.h"
#include "ui/equipe/sala_da_equipe_tela.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/base/componentes.h"

using namespace Qt::StringLiterals;

// Each menu option carries its action as a plain string, which `_executar` turns into the
// operation. The message is taken by value, so the coroutine keeps its own copy while the menu is
// open.
QCoro::Task<> SalaDaEquipeTela::acoesDaMensagem(MensagemDaSala m, QPoint global) {
    if (!_estado->_vistaAtual()) co_return;
    const QString conta = _estado->conta();
    // Read before the menu suspends this coroutine and compared after it: a choice made under a
    // generation that has since changed is dropped, even if the view is current again.
    const qint64 geracao = _estado->_geracaoAgora();
    QList<SecaoDoMenu> secoes;
    for (const QList<OpcaoDaMensagem>& s : _estado->menuDaMensagem(m)) {
        SecaoDoMenu secao;
        for (const OpcaoDaMensagem& o : s) {
            ItemDoMenu item{o.rotulo, o.icone, o.valor, o.perigo};
            // An option without an identity keeps the item's default key instead of having it
            // overwritten with an empty one.
            if (!o.identidade.isEmpty()) item.chave = o.identidade;
            secao.itens << item;
        }
        secoes << secao;
    }
    QPointer<SalaDaEquipeTela> eu(this);
    const std::optional<QVariant> escolha = co_await menuComSecoes(this, global, secoes);
    // `eu` must be tested first: the screen can be destroyed while the menu is open, and reading
    // `_estado` would then touch a dead object.
    if (!eu || !escolha || !_estado->_vistaAtual() || _estado->_geracaoAgora() != geracao) co_return;
    co_await _executar(std::move(m), escolha->toString());
}

// Local and deleted messages get no reaction. When reached through `_executar`, whatever this
// throws is caught there.
QCoro::Task<> SalaDaEquipeTela::_reacaoCompleta(MensagemDaSala m, QWidget* ancora) {
    if (!_estado->_vistaAtual() || m.local() || m.apagada()) co_return;
    QPointer<SalaDaEquipeTela> eu(this);
    const std::optional<QString> emoji = co_await _escolherEmoji(ancora);
    if (!eu || !emoji || !_estado->_vistaAtual()) co_return;
    co_await _estado->reagir(std::move(m), *emoji);
}

// Gives back the label as shown, already in the interface language, not an index or a fixed code;
// that text is what `denunciar` receives.
QCoro::Task<std::optional<QString>> SalaDaEquipeTela::_pedirMotivo() {
    const QStringList motivos{idioma::t(u"Ofensiva ou abusiva"_s), idioma::t(u"Spam"_s),
                              idioma::t(u"Conteúdo impróprio"_s), idioma::t(u"Outro motivo"_s)};
    const std::optional<QVariant> r = co_await largura::abrirPainel(
        this,
        [motivos](largura::Painel& painel) -> QWidget* {
            QPointer<largura::Painel> p(&painel);
            auto* caixa = new QWidget;
            caixa->setObjectName(u"equipe-motivo-denuncia"_s);
            auto* c = new QVBoxLayout(caixa);
            c->addWidget(
                componentes::rotulo(idioma::t(u"Por que você está denunciando?"_s), "tituloDeSecao"));
            for (qsizetype i = 0; i < motivos.size(); ++i) {
                QPushButton* b = componentes::botao(motivos[i], nullptr, caixa);
                b->setObjectName(u"equipe-motivo-"_s + QString::number(i));
                // Each button's handler holds its own copy of the reason, because the click comes
                // after this builder has returned and its locals are gone.
                const QString motivo = motivos[i];
                QObject::connect(b, &QPushButton::clicked, caixa, [p, motivo] {
                    if (p) p->fechar(motivo);
                });
                c->addWidget(b);
            }
            return caixa;
        },
        largura::OpcoesDoPainel{360, 320, true});
    // A panel closed without a choice may yield no value or an invalid one; both mean that no
    // report is sent.
    if (!r || !r->isValid()) co_return std::nullopt;
    co_return r->toString();
}

// Runs one menu value; a value matching no branch does nothing. Every branch that waits for a
// choice or a list tests the screen, the view and the account again before acting, since any of
// them can change meanwhile.
QCoro::Task<> SalaDaEquipeTela::_executar(MensagemDaSala m, QString valor) {
    QPointer<SalaDaEquipeTela> eu(this);
    const QString conta = _estado->conta();
    try {
        if (valor == u"reacao-completa") {
            co_await _reacaoCompleta(m, this);
        } else if (valor.startsWith(u"reagir:")) {
            // The prefix "reagir:" is 7 characters long, so "reagir:👍" passes on "👍". The prefix
            // and this number must change together.
            co_await _estado->reagir(m, valor.mid(7));
        } else if (valor == u"responder") {
            _estado->responderA(m.id());
            _compositor->campo()->setFocus();
        } else if (valor == u"info") {
            QList<Json> lista;
            for (const LeituraDeMembro& l : _estado->lidoPor(m))
                lista << Json{{"nome", json::js(l.nome)},
                              {"foto", json::js(l.foto)},
                              {"id", json::js(l.id)},
                              {"lidaEm", l.lidaEm},
                              {"entregueEm", l.entregueEm}};
            co_await tiques::mostrarLidoPor(this, lista, m.texto());
        } else if (valor == u"copiar") {
            QApplication::clipboard()->setText(m.texto());
        } else if (valor == u"fixar") {
            co_await _estado->fixar(m);
        } else if (valor == u"encaminhar") {
            const QList<Json> salas = co_await _estado->salasParaEncaminhar();
            // Fetching the rooms is a first wait and picking one is a second, so the same checks
            // are made after each.
            if (!eu || !_estado->_vistaAtual() || _estado->conta() != conta) co_return;
            SecaoDoMenu secao{idioma::t(u"Encaminhar mensagem"_s), {}};
            for (const Json& s : salas)
                secao.itens << ItemDoMenu{json::formaDeTexto(s.value("nome", Json(""))), u"conversa"_s,
                                          json::formaDeTexto(s.value("id", Json("")))};
            // With no room to forward to, the action ends here without opening an empty menu.
            if (secao.itens.isEmpty()) co_return;
            // The menu opens where the pointer is now, as the position of the original click is
            // not passed to this method.
            const std::optional<QVariant> destino = co_await menuComSecoes(this, QCursor::pos(), {secao});
            if (!eu || !destino || !_estado->_vistaAtual() || _estado->conta() != conta) co_return;
            co_await _estado->encaminhar(m, destino->toString());
        } else if (valor == u"tarefa") {
            co_await _estado->criarTarefa(m);
        } else if (valor == u"denunciar") {
            const std::optional<QString> motivo = co_await _pedirMotivo();
            if (!eu || !motivo || _estado->conta() != conta || !_estado->_vistaAtual()) co_return;
            co_await _estado->denunciar(m, *motivo);
        } else if (valor == u"bloquear") {
            co_await _estado->bloquear(m);
        } else if (valor == u"apagar") {
            const bool sim = co_await acoes_da_conversa::confirmarNaEquipe(
                this, idioma::t(u"Apagar"_s), idioma::t(u"Esta mensagem sai da conversa e não volta."_s),
                idioma::t(u"Apagar para todos"_s), true);
            // Leaving the confirmation without a yes ends here, before anything is deleted.
            if (!eu || !sim || _estado->conta() != conta || !_estado->_vistaAtual()) co_return;
            co_await _estado->apagarParaTodos(m);
        }
    } catch (const std::exception& e) {
        // With the screen gone there is nothing to show the notice on, so the failure ends
        // silently.
        if (eu) equipe_page::avisarEquipe(this, equipe_page::textoDoErroDaEquipe(e));
    }
}
