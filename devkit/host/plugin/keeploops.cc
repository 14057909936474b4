// keeploops: a plugin for the cross compiler drive C's gcc runs. Games of
// the DevKit Advance years wait with empty loops (`for (i=0;i<30000;i++);`,
// `while (n--);`, a loop whose only work is unused). GCC 3 kept them and
// they cost a known time; GCC 12 deletes them. This plugin puts each such
// loop back as a counted loop of the shape and cost the old compiler gave it.
//
// Two passes. Early (right after SSA form, before inlining and dead code
// removal) an empty, dead loop with a countable trip becomes a volatile asm
// holding the count, marked with what the late pass must know. Late (the
// last GIMPLE pass) the asm gets its code: the old loop for this CPU mode
// and level, run in steps where the old -O2 Thumb code stepped.
#include "gcc-plugin.h"
#include "plugin-version.h"
#include "context.h"
#include "tree.h"
#include "tree-pass.h"
#include "gimple.h"
#include "gimple-iterator.h"
#include "ssa.h"
#include "cfgloop.h"
#include "tree-ssa-loop.h"
#include "tree-ssa-loop-niter.h"
#include "tree-scalar-evolution.h"
#include "gimplify.h"
#include "gimplify-me.h"
#include "tree-into-ssa.h"
#include "tree-cfg.h"
#include "stringpool.h"
#include "tree-ssanames.h"
#include "hash-set.h"

int plugin_is_GPL_compatible;

namespace {

const char marker[] = "@keeploops ";
const char volatile_marker[] = "@keeploops volatile";

// The old -O2/-O3 Thumb code of a loop on a volatile local took 14 cycles
// more a pass than GCC's: a taken branch and one more instruction.
const char volatile_pass[] = "b\t1f\n1:\tmov\tr8, r8";

// The old code's loops, counting %0 down to zero. From ROM with the waits a
// game's start-up code leaves: a Thumb pass of three instructions is 17
// cycles; ARM passes of two, three, four are 26, 32, 38. The test before the
// loop is left out when the count is a constant above zero.
const char *const thumb_loop[2] = {
    ".syntax unified\n\tcmp\t%0, #0\n\tbeq\t2f\n1:\tsubs\t%0, %0, #1\n\tcmp\t%0, #0\n\tbne\t1b\n2:",
    ".syntax unified\n1:\tsubs\t%0, %0, #1\n\tcmp\t%0, #0\n\tbne\t1b"};
const char *const arm_loop[3][2] = {
    {"cmp\t%0, #0\n\tbeq\t2f\n1:\tsubs\t%0, %0, #1\n\tbne\t1b\n2:", "1:\tsubs\t%0, %0, #1\n\tbne\t1b"},
    {"cmp\t%0, #0\n\tbeq\t2f\n1:\tsubs\t%0, %0, #1\n\tcmp\t%0, #0\n\tbne\t1b\n2:",
     "1:\tsubs\t%0, %0, #1\n\tcmp\t%0, #0\n\tbne\t1b"},
    {"cmp\t%0, #0\n\tbeq\t2f\n1:\tsubs\t%0, %0, #1\n\tcmp\t%0, #0\n\tmov\tr0, r0\n\tbne\t1b\n2:",
     "1:\tsubs\t%0, %0, #1\n\tcmp\t%0, #0\n\tmov\tr0, r0\n\tbne\t1b"}};

// What the early pass learnt, kept in the marker for the late one.
struct shape {
    bool constant = false; // the count was a constant in the source function
    bool update_per_test = false; // the counter changes each time it is tested
    bool dead_work = false; // the loop computes something besides its counter
};

bool inside(class loop *loop, gimple *stmt)
{
    return gimple_bb(stmt) && flow_bb_inside_loop_p(loop, gimple_bb(stmt));
}

// No value of NAME reaches anything that matters after the loop: outside it,
// the value only flows through phis and pure computations that end unused
// (the era's `c = c + 2` carried round an outer loop).
bool dead_outside(class loop *loop, tree name)
{
    auto_vec<tree> work;
    hash_set<tree> seen;
    work.safe_push(name);
    seen.add(name);
    while (!work.is_empty()) {
        tree value = work.pop();
        imm_use_iterator iter;
        use_operand_p use;
        FOR_EACH_IMM_USE_FAST(use, iter, value) {
            gimple *user = USE_STMT(use);
            if (is_gimple_debug(user) || inside(loop, user))
                continue;
            tree result = NULL_TREE;
            if (gimple_code(user) == GIMPLE_PHI)
                result = gimple_phi_result(user);
            else if (is_gimple_assign(user) && !gimple_has_side_effects(user) && !gimple_vdef(user) &&
                     !gimple_vuse(user) && TREE_CODE(gimple_assign_lhs(user)) == SSA_NAME)
                result = gimple_assign_lhs(user);
            if (!result || virtual_operand_p(result))
                return false;
            if (!seen.add(result))
                work.safe_push(result);
        }
    }
    return true;
}

// A loop that does no work anyone sees: no memory, no calls, no asm, and
// none of its values used after it. *used is set when it is empty but a value
// lives on (GCC then computes the value and drops the loop).
bool empty_loop(class loop *loop, bool *used, bool *work)
{
    *used = false;
    *work = false;
    basic_block *body = get_loop_body(loop);
    bool empty = true;
    int phis = 0;
    for (unsigned i = 0; i < loop->num_nodes && empty; ++i) {
        for (gphi_iterator gsi = gsi_start_phis(body[i]); !gsi_end_p(gsi); gsi_next(&gsi)) {
            gphi *phi = gsi.phi();
            tree result = gimple_phi_result(phi);
            if (virtual_operand_p(result)) {
                empty = false; // memory changes in the loop
                break;
            }
            if (!dead_outside(loop, result))
                *used = true;
            if (body[i] == loop->header)
                ++phis;
        }
        for (gimple_stmt_iterator gsi = gsi_start_bb(body[i]); !gsi_end_p(gsi) && empty; gsi_next(&gsi)) {
            gimple *stmt = gsi_stmt(gsi);
            switch (gimple_code(stmt)) {
            case GIMPLE_DEBUG:
            case GIMPLE_LABEL:
            case GIMPLE_NOP:
            case GIMPLE_COND:
                break;
            case GIMPLE_ASSIGN:
                if (gimple_has_side_effects(stmt) || gimple_vuse(stmt) || gimple_vdef(stmt) ||
                    TREE_CODE(gimple_assign_lhs(stmt)) != SSA_NAME)
                    empty = false;
                else if (!dead_outside(loop, gimple_assign_lhs(stmt)))
                    *used = true;
                break;
            default:
                empty = false;
            }
        }
    }
    free(body);
    // Besides the counter, a header value of its own: work whose result is
    // unused (the era's `c = c + 2`).
    *work = phis > 1;
    return empty;
}

// A local `volatile int i` counted in a loop that does nothing else: GCC
// keeps it, at a cost of its own.
bool local_volatile(tree ref)
{
    return VAR_P(ref) && TREE_THIS_VOLATILE(ref) && !TREE_STATIC(ref) && !DECL_EXTERNAL(ref) &&
           DECL_CONTEXT(ref) == current_function_decl;
}

bool volatile_loop(class loop *loop)
{
    basic_block *body = get_loop_body(loop);
    bool only = true, any = false;
    for (unsigned i = 0; i < loop->num_nodes && only; ++i)
        for (gimple_stmt_iterator gsi = gsi_start_bb(body[i]); !gsi_end_p(gsi) && only; gsi_next(&gsi)) {
            gimple *stmt = gsi_stmt(gsi);
            switch (gimple_code(stmt)) {
            case GIMPLE_DEBUG:
            case GIMPLE_LABEL:
            case GIMPLE_NOP:
            case GIMPLE_COND:
                break;
            case GIMPLE_ASSIGN:
                if (!gimple_vuse(stmt))
                    break;
                if (gimple_num_ops(stmt) == 2 &&
                    (local_volatile(gimple_assign_lhs(stmt)) || local_volatile(gimple_assign_rhs1(stmt)))) {
                    any = true;
                    break;
                }
                only = false;
                break;
            default:
                only = false;
            }
        }
    free(body);
    return only && any;
}

// The SSA name the exit test compares that the loop defines: the counter.
tree exit_counter(class loop *loop, edge exit)
{
    gcond *test = safe_dyn_cast<gcond *>(last_stmt(exit->src));
    if (!test)
        return NULL_TREE;
    for (tree side : {gimple_cond_lhs(test), gimple_cond_rhs(test)})
        if (TREE_CODE(side) == SSA_NAME && inside(loop, SSA_NAME_DEF_STMT(side)))
            return side;
    return NULL_TREE;
}

// Whether the counter is changed in a block every test goes through: the
// old compiler then counted one pass more (`while (n--);`).
bool updated_per_test(class loop *loop, edge exit, tree counter)
{
    gimple *def = SSA_NAME_DEF_STMT(counter);
    if (gphi *phi = dyn_cast<gphi *>(def)) {
        if (gimple_bb(phi) != loop->header)
            return false;
        tree next = PHI_ARG_DEF_FROM_EDGE(phi, loop_latch_edge(loop));
        if (TREE_CODE(next) != SSA_NAME)
            return false;
        def = SSA_NAME_DEF_STMT(next);
    }
    return gimple_bb(def) && dominated_by_p(CDI_DOMINATORS, exit->src, gimple_bb(def));
}

tree through_copies(tree name)
{
    while (TREE_CODE(name) == SSA_NAME && gimple_assign_ssa_name_copy_p(SSA_NAME_DEF_STMT(name)))
        name = gimple_assign_rhs1(SSA_NAME_DEF_STMT(name));
    return name;
}

// `while (n--);`: the test sees n before its decrement, which GCC's own
// count does not follow. Tested against 0 with != or >, the loop passes n
// times (n as unsigned for !=, none when n <= 0 for >).
bool count_down(class loop *loop, edge exit, tree counter, class tree_niter_desc *niter)
{
    gcond *test = as_a<gcond *>(last_stmt(exit->src));
    enum tree_code code = gimple_cond_code(test);
    if (exit->flags & EDGE_TRUE_VALUE)
        code = invert_tree_comparison(code, false);
    if (gimple_cond_lhs(test) != counter || !integer_zerop(gimple_cond_rhs(test)) ||
        (code != NE_EXPR && code != GT_EXPR))
        return false;
    gphi *phi = dyn_cast<gphi *>(SSA_NAME_DEF_STMT(through_copies(counter)));
    if (!phi || gimple_bb(phi) != loop->header)
        return false;
    tree next = PHI_ARG_DEF_FROM_EDGE(phi, loop_latch_edge(loop));
    gassign *step = TREE_CODE(next) == SSA_NAME ? dyn_cast<gassign *>(SSA_NAME_DEF_STMT(next)) : NULL;
    if (!step || gimple_assign_rhs_code(step) != PLUS_EXPR ||
        through_copies(gimple_assign_rhs1(step)) != gimple_phi_result(phi) ||
        !integer_minus_onep(gimple_assign_rhs2(step)))
        return false;
    tree start = PHI_ARG_DEF_FROM_EDGE(phi, loop_preheader_edge(loop));
    niter->assumptions = boolean_true_node;
    niter->niter = fold_convert(unsigned_type_node, start);
    niter->may_be_zero = code == GT_EXPR ? fold_build2(LE_EXPR, boolean_type_node, start,
                                                       build_zero_cst(TREE_TYPE(start)))
                                         : boolean_false_node;
    return true;
}

// The loop's asm, with the count as its operand: "+l" fits Thumb and ARM.
gasm *counted_asm(tree count, const shape &how)
{
    char text[sizeof marker + 3];
    snprintf(text, sizeof text, "%s%c%c%c", marker, how.constant ? 'c' : '-',
             how.update_per_test ? 'u' : '-', how.dead_work ? 'd' : '-');
    tree out = make_ssa_name(unsigned_type_node);
    vec<tree, va_gc> *inputs = NULL, *outputs = NULL, *clobbers = NULL;
    vec_safe_push(outputs, build_tree_list(build_tree_list(NULL_TREE, build_string(3, "=l")), out));
    vec_safe_push(inputs, build_tree_list(build_tree_list(NULL_TREE, build_string(2, "0")), count));
    vec_safe_push(clobbers, build_tree_list(NULL_TREE, build_string(3, "cc")));
    gasm *stmt = gimple_build_asm_vec(ggc_strdup(text), inputs, outputs, clobbers, NULL);
    gimple_asm_set_volatile(stmt, true);
    SSA_NAME_DEF_STMT(out) = stmt;
    return stmt;
}

// An asm the optimisers must keep, with no code: a loop that stays as GCC
// makes it, only not deleted.
gasm *keep_asm()
{
    gasm *stmt = gimple_build_asm_vec("", NULL, NULL, NULL, NULL);
    gimple_asm_set_volatile(stmt, true);
    return stmt;
}

// Replaces LOOP by the counted asm on its way in; the loop itself is then
// never entered and the CFG clean-up removes it.
bool replace(class loop *loop, bool work)
{
    edge exit = single_exit(loop);
    if (!exit || !loop_preheader_edge(loop))
        return false;
    tree counter = exit_counter(loop, exit);
    class tree_niter_desc niter;
    if (!counter)
        return false;
    if (!number_of_iterations_exit(loop, exit, &niter, false) && !count_down(loop, exit, counter, &niter))
        return false;
    if (!integer_onep(niter.assumptions) || integer_onep(niter.may_be_zero))
        return false;
    shape how;
    how.dead_work = work;
    how.update_per_test = updated_per_test(loop, exit, counter);
    // Passes: each run of the latch, one more when the test ends the body.
    tree count = fold_convert(unsigned_type_node, niter.niter);
    if (exit->src != loop->header)
        count = fold_build2(PLUS_EXPR, unsigned_type_node, count, build_one_cst(unsigned_type_node));
    if (!integer_zerop(niter.may_be_zero))
        count = fold_build3(COND_EXPR, unsigned_type_node, niter.may_be_zero,
                            build_zero_cst(unsigned_type_node), count);
    how.constant = TREE_CODE(count) == INTEGER_CST;
    gimple_seq seq = NULL;
    count = force_gimple_operand(unshare_expr(count), &seq, true, NULL_TREE);
    gimple_seq_add_stmt(&seq, counted_asm(count, how));
    gsi_insert_seq_on_edge_immediate(loop_preheader_edge(loop), seq);
    gcond *test = as_a<gcond *>(last_stmt(exit->src));
    if (exit->flags & EDGE_TRUE_VALUE)
        gimple_cond_make_true(test);
    else
        gimple_cond_make_false(test);
    update_stmt(test);
    return true;
}

unsigned mark_loops(function *fun)
{
    if (!current_loops || number_of_loops(fun) <= 1)
        return 0;
    // A first look without changing the CFG: most functions have no such
    // loop, and their code must stay as it is.
    bool any = false, changed = false;
    for (auto loop : loops_list(fun, LI_FROM_INNERMOST)) {
        bool used, work;
        if (volatile_loop(loop)) {
            // Where the old code of such a loop was slower: filled late.
            gimple_stmt_iterator gsi = gsi_after_labels(loop->header);
            gasm *stmt = gimple_build_asm_vec(volatile_marker, NULL, NULL, NULL, NULL);
            gimple_asm_set_volatile(stmt, true);
            gsi_insert_before(&gsi, stmt, GSI_SAME_STMT);
            changed = true;
        } else if (empty_loop(loop, &used, &work)) {
            any = true;
        }
    }
    if (!any) {
        if (changed)
            mark_virtual_operands_for_renaming(fun);
        return changed ? TODO_update_ssa : 0;
    }
    loop_optimizer_init(LOOPS_NORMAL | LOOPS_HAVE_RECORDED_EXITS);
    scev_initialize();
    calculate_dominance_info(CDI_DOMINATORS);
    for (auto loop : loops_list(fun, LI_FROM_INNERMOST)) {
        bool used, work;
        if (!empty_loop(loop, &used, &work))
            continue;
        if (!used && replace(loop, work)) {
            changed = true;
            continue;
        }
        gimple_stmt_iterator gsi = gsi_after_labels(loop->header);
        gsi_insert_before(&gsi, keep_asm(), GSI_SAME_STMT);
        changed = true;
    }
    scev_finalize();
    loop_optimizer_finalize();
    if (!changed)
        return 0;
    mark_virtual_operands_for_renaming(fun);
    loops_state_set(LOOPS_NEED_FIXUP);
    return TODO_cleanup_cfg | TODO_update_ssa;
}

// The old compiler's step for a constant count N at -O2/-O3 Thumb: N's
// factors 7, 5, 3, 2 taken greedily while the step stays under 50; 4 (with
// the rest run one by one) when N has none of them.
unsigned step_for(unsigned long long n)
{
    unsigned step = 1;
    for (unsigned factor : {7u, 5u, 3u, 2u})
        while ((n / step) % factor == 0 && step * factor < 50)
            step *= factor;
    return step == 1 ? 4 : step;
}

unsigned fill_loops(function *fun)
{
    bool thumb = TARGET_THUMB;
    bool removed = false;
    basic_block bb;
    FOR_EACH_BB_FN(bb, fun) {
        for (gimple_stmt_iterator gsi = gsi_start_bb(bb); !gsi_end_p(gsi);) {
            gasm *stmt = dyn_cast<gasm *>(gsi_stmt(gsi));
            const char *text = stmt ? gimple_asm_string(stmt) : "";
            if (strcmp(text, volatile_marker) == 0) {
                stmt->string = thumb && optimize >= 2 && !optimize_function_for_size_p(fun) ? volatile_pass : "";
                gsi_next(&gsi);
                continue;
            }
            if (strncmp(text, marker, sizeof marker - 1) != 0 || gimple_asm_ninputs(stmt) != 1) {
                gsi_next(&gsi);
                continue;
            }
            const char *flags = text + sizeof marker - 1;
            bool source_constant = flags[0] == 'c', per_test = flags[1] == 'u', work = flags[2] == 'd';
            tree input = gimple_asm_input_op(stmt, 0);
            tree count = TREE_VALUE(input);
            bool constant = TREE_CODE(count) == INTEGER_CST && tree_fits_uhwi_p(count);
            unsigned long long n = constant ? tree_to_uhwi(count) : 0;
            // Stepping was -fstrength-reduce's at -O2 (on the count the
            // function itself gives) and -O3 (also through inlining).
            bool steps = thumb && !optimize_function_for_size_p(fun) &&
                         ((optimize == 2 && source_constant) || optimize >= 3) && constant;
            unsigned long long tests = n + (per_test ? 1 : 0);
            if (constant && (n == 0 || (steps && tests < 50))) {
                // Nothing to wait, or what the old compiler unrolled away.
                gsi_remove(&gsi, true);
                release_defs(stmt);
                removed = true;
                continue;
            }
            if (steps) {
                unsigned step = step_for(tests);
                n = tests / step + tests % step;
                TREE_VALUE(input) = build_int_cst(unsigned_type_node, n);
            }
            const char *code;
            if (thumb) {
                code = thumb_loop[constant];
            } else {
                // ARM at -O1: four instructions, three with unused work; from
                // -O2: three, four for a `while (n--)`, two with unused work.
                int size = optimize <= 1 ? (work ? 1 : 2) : per_test ? 2 : work ? 0 : 1;
                code = arm_loop[size][constant];
            }
            stmt->string = code;
            update_stmt(stmt);
            gsi_next(&gsi);
        }
    }
    return removed ? TODO_update_ssa : 0;
}

const pass_data mark_data = {GIMPLE_PASS, "keeploops-mark", OPTGROUP_LOOP, TV_NONE,
                             PROP_cfg | PROP_ssa, 0, 0, 0, 0};
const pass_data fill_data = {GIMPLE_PASS, "keeploops-fill", OPTGROUP_LOOP, TV_NONE,
                             PROP_cfg | PROP_ssa, 0, 0, 0, 0};

struct mark_pass : gimple_opt_pass {
    mark_pass(gcc::context *ctx) : gimple_opt_pass(mark_data, ctx) {}
    bool gate(function *) final override { return optimize > 0; }
    unsigned execute(function *fun) final override { return mark_loops(fun); }
};

struct fill_pass : gimple_opt_pass {
    fill_pass(gcc::context *ctx) : gimple_opt_pass(fill_data, ctx) {}
    bool gate(function *) final override { return optimize > 0; }
    unsigned execute(function *fun) final override { return fill_loops(fun); }
};

} // namespace

int plugin_init(struct plugin_name_args *info, struct plugin_gcc_version *version)
{
    if (!plugin_default_version_check(version, &gcc_version)) {
        fprintf(stderr, "keeploops: built for GCC %s, loaded into %s\n", gcc_version.basever,
                version->basever);
        return 1;
    }
    static struct register_pass_info mark = {new mark_pass(g), "ssa", 1, PASS_POS_INSERT_AFTER};
    static struct register_pass_info fill = {new fill_pass(g), "optimized", 1, PASS_POS_INSERT_AFTER};
    register_callback(info->base_name, PLUGIN_PASS_MANAGER_SETUP, NULL, &mark);
    register_callback(info->base_name, PLUGIN_PASS_MANAGER_SETUP, NULL, &fill);
    return 0;
}
