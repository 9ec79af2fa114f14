#include "equipe/conversa_gerenciavel.h"

#include "equipe/conversa_da_caixa.h"
#include "equipe/equipe_estado.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

bool marcado(const Json& sala, const char* chave) {
    const Json* v = json::campo(sala, chave);
    return v && v->is_boolean() && v->get<bool>();
}

QString textoDe(const Json& sala, const char* chave) {
    const Json* v = json::campo(sala, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

} // namespace

QString ConversaGerenciavel::id() const {
    return textoDe(sala, "id");
}
QString ConversaGerenciavel::tipo() const {
    return textoDe(sala, "tipo");
}
QString ConversaGerenciavel::nome() const {
    return ConversaDaCaixa{sala}.nome();
}
bool ConversaGerenciavel::pessoal() const {
    return ConversaDaCaixa{sala}.pessoal();
}
bool ConversaGerenciavel::fixada() const {
    return marcado(sala, "fixada");
}
bool ConversaGerenciavel::silenciada() const {
    return marcado(sala, "silenciada");
}
bool ConversaGerenciavel::arquivada() const {
    return marcado(sala, "arquivada");
}
bool ConversaGerenciavel::canalArquivado() const {
    return marcado(sala, "arquivada_sala");
}
bool ConversaGerenciavel::podeGerenciar() const {
    return marcado(sala, "pode_gerenciar");
}
bool ConversaGerenciavel::podeExcluir() const {
    return marcado(sala, "pode_excluir");
}
bool ConversaGerenciavel::souDonoDaConversa() const {
    return marcado(sala, "sou_dono_conversa");
}
QString ConversaGerenciavel::meuPapelNaEquipe() const {
    return textoDe(sala, "meu_papel_equipe");
}
bool ConversaGerenciavel::souAdminDaEquipe() const {
    const QString p = meuPapelNaEquipe();
    return p == u"dono" || p == u"admin";
}
bool ConversaGerenciavel::restrita() const {
    return marcado(sala, "restrita") || tipo() == u"grupo";
}
bool ConversaGerenciavel::temPessoas() const {
    return tipo() != u"direta";
}
bool ConversaGerenciavel::podePararCompartilhar() const {
    return tipo() == u"ia" && pessoal() && marcado(sala, "compartilhamento_ativo") &&
           marcado(sala, "pode_parar_compartilhar");
}
bool ConversaGerenciavel::podeTirarDaEquipe() const {
    return tipo() == u"ia" && !pessoal() && podeGerenciar();
}
bool ConversaGerenciavel::podeLevarParaEquipe(const QList<ResumoEquipe>& equipes) const {
    if (tipo() != u"ia" || !pessoal() || !podeGerenciar()) return false;
    for (const ResumoEquipe& e : equipes)
        if (e.ativa) return true;
    return false;
}
bool ConversaGerenciavel::podeSair() const {
    if (tipo() == u"direta") return false;
    if (pessoal()) return !souDonoDaConversa() && !podeGerenciar();
    if (restrita()) return !(tipo() == u"ia" && souDonoDaConversa());
    return false;
}
bool ConversaGerenciavel::idValido() const {
    static const QRegularExpression forma(QRegularExpression::anchoredPattern(u"[0-9a-f]{32}"_s));
    return forma.match(id()).hasMatch();
}
